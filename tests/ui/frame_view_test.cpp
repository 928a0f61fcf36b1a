#include "ui/frame_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controllers/game_control.h"

namespace kestrova {
namespace {

// Writes down every call the frame view passes on.
class TCallLog : public IUpdateView {
 public:
  std::vector<std::string> Calls;
  void ShowRequestMeanTime(const std::string& text) override { Calls.push_back("time " + text); }
  void LightLamp() override { Calls.push_back("lamp"); }
  void ShowTouchMark(float left, float top) override {
    Calls.push_back("mark " + std::to_string(static_cast<int>(left)) + "," + std::to_string(static_cast<int>(top)));
  }
  void HideTouchMark() override { Calls.push_back("hide mark"); }
  void SetHeld(const TGameControl* control, bool held) override {
    Calls.push_back(control->Name + (held ? " held" : " released"));
  }
  void SetCaption(const TGameControl* control, const std::string& caption) override {
    Calls.push_back(control->Name + " caption " + caption);
  }
  void SetCubeAngles(float x, float y, float z) override {
    Calls.push_back("cube " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + "," +
                    std::to_string(static_cast<int>(z)));
  }
  std::vector<std::string> Take() { return std::exchange(Calls, {}); }
};

using namespace std::chrono_literals;

class FrameViewTest : public ::testing::Test {
 protected:
  FrameViewTest() {
    A.Name = "A";
    B.Name = "B";
    View.Clock = [this] { return Time; };
    View.OnFrameDue = [this] { ++Wakes; };
  }
  // The end of a pass, Later after the one before.
  void Pass(std::chrono::milliseconds later = 0ms) {
    Time += later;
    View.PassEnded();
  }
  // Runs one frame and returns what reached the window.
  std::vector<std::string> Frame() {
    View.ApplyFrame();
    return Log.Take();
  }
  TGameControl A, B;
  TCallLog Log;
  TFrameView View{Log, 50ms};
  TFrameView::TClock::time_point Time = TFrameView::TClock::time_point{} + 1h;
  int Wakes = 0;
};

using Calls = std::vector<std::string>;

TEST_F(FrameViewTest, ManyMessagesInOneFrameGiveOneCallPerChange) {
  for (int i = 0; i < 5; ++i) {
    View.ShowRequestMeanTime("1.0" + std::to_string(i));
    View.LightLamp();
    View.ShowTouchMark(10.0f + i, 20.0f);
    View.SetHeld(&A, true);
    View.SetCubeAngles(-10.0f * i, 0, 0);
    Pass(10ms);
  }
  EXPECT_TRUE(Log.Calls.empty()) << "nothing reaches the window before its frame";
  EXPECT_EQ(Wakes, 1) << "the first frame is due at once, and asked for once";
  EXPECT_EQ(Frame(), (Calls{"time 1.04", "lamp", "mark 14,20", "cube -40,0,0", "A held"}));
  EXPECT_FALSE(View.Pending());
}

TEST_F(FrameViewTest, WhatTheWindowAlreadyShowsAsksForNoFrame) {
  View.LightLamp();
  View.SetHeld(&A, true);
  View.ShowRequestMeanTime("0.50");
  Frame();
  Wakes = 0;
  // The same state again, as every message of a held control repeats it, for frames on end.
  for (int i = 0; i < 30; ++i) {
    View.LightLamp();
    View.SetHeld(&A, true);
    View.SetHeld(&B, false);
    View.ShowRequestMeanTime("0.50");
    View.HideTouchMark();
    View.SetCubeAngles(0, 0, 0);
    Pass(10ms);
  }
  EXPECT_EQ(Wakes, 0);
  EXPECT_FALSE(View.Pending());
  EXPECT_FALSE(View.ApplyFrame()) << "no frame counts";
  // A change that is undone within the frame shows nothing.
  View.ShowTouchMark(5, 5);
  View.HideTouchMark();
  EXPECT_EQ(Frame(), Calls{});
}

TEST_F(FrameViewTest, ATapShorterThanAFrameStillShowsForOneFrame) {
  View.SetHeld(&A, true);
  Pass();
  View.SetHeld(&A, false);
  Pass(10ms);
  EXPECT_EQ(Wakes, 1);
  EXPECT_EQ(Frame(), Calls{"A held"});
  EXPECT_TRUE(View.Pending()) << "the release waits for the next frame";
  Pass(10ms);
  EXPECT_EQ(Wakes, 1) << "which is not due yet";
  Pass(40ms);
  EXPECT_EQ(Wakes, 2);
  EXPECT_EQ(Frame(), Calls{"A released"});
  EXPECT_EQ(Frame(), Calls{});
  // Held, let go and held again within a frame: it simply stays held.
  View.SetHeld(&B, true);
  Frame();
  View.SetHeld(&B, false);
  View.SetHeld(&B, true);
  EXPECT_EQ(Frame(), Calls{});
  // Let go, pressed and let go again: the release shows at once.
  View.SetHeld(&B, false);
  View.SetHeld(&B, true);
  View.SetHeld(&B, false);
  EXPECT_EQ(Frame(), Calls{"B released"});
  EXPECT_FALSE(View.Pending());
}

TEST_F(FrameViewTest, CaptionsPassAtOnce) {
  View.SetCaption(&A, "Q");
  EXPECT_EQ(Log.Take(), Calls{"A caption Q"});
  EXPECT_FALSE(View.Pending());
}

TEST_F(FrameViewTest, AfterTheWindowClearedItselfTheNextStateIsShownAgain) {
  View.SetHeld(&A, true);
  View.ShowTouchMark(3, 4);
  View.SetCubeAngles(-45, 0, 90);
  Frame();
  View.SetHeld(&B, true);  // waits, then the server stops and the window clears its view
  View.Forget();
  EXPECT_EQ(Frame(), Calls{});
  View.SetHeld(&A, true);
  View.ShowTouchMark(3, 4);
  View.SetCubeAngles(-45, 0, 90);
  EXPECT_EQ(Frame(), (Calls{"mark 3,4", "cube -45,0,90", "A held"}));
}

TEST_F(FrameViewTest, APassAsksForAFrameOnlyOnceItIsDue) {
  View.SetCubeAngles(-10, 0, 0);
  EXPECT_TRUE(View.Due()) << "the first frame may come at once";
  EXPECT_EQ(View.UntilDue(), 0ms);
  Frame();
  EXPECT_EQ(View.UntilDue(), 50ms);
  // The passes of a stick turning every 10 ms: one ask per frame, a millisecond early rather
  // than a message late.
  const struct {
    std::chrono::milliseconds Later;
    int Wakes;
  } passes[] = {{10ms, 0}, {20ms, 0}, {18ms, 0}, {1ms, 1}, {10ms, 1}, {30ms, 1}};
  for (const auto& pass : passes) {
    View.SetCubeAngles(-20, 0, 0);
    Pass(pass.Later);
    EXPECT_EQ(Wakes, pass.Wakes) << "at " << (Time - (TFrameView::TClock::time_point{} + 1h)).count();
  }
  EXPECT_TRUE(View.Due());
  EXPECT_EQ(Frame(), Calls{"cube -20,0,0"});
  Time += 20ms;
  EXPECT_EQ(View.UntilDue(), 30ms);
  EXPECT_FALSE(View.Due()) << "nothing waits";
  // Changes made outside a pass (the window's own thread) ask for nothing: the window looks.
  View.SetCubeAngles(0, 0, 0);
  Time += 40ms;
  EXPECT_TRUE(View.Due());
  EXPECT_EQ(Wakes, 1);
}

TEST_F(FrameViewTest, WhileMessagesComeTheLampIsPassedOnAgainNowAndThen) {
  View.LightLamp();
  Pass();
  EXPECT_EQ(Frame(), Calls{"lamp"});
  // Two seconds of messages that change nothing else: the lamp every half second, no oftener.
  int lamps = 0;
  for (int i = 0; i < 200; ++i) {
    View.LightLamp();
    Pass(10ms);
    if (View.Due()) lamps += static_cast<int>(Frame() == Calls{"lamp"});
  }
  EXPECT_EQ(lamps, 4);
  EXPECT_EQ(Wakes, 5);
  // Without messages it stays as it is.
  for (int i = 0; i < 100; ++i) Pass(10ms);
  EXPECT_FALSE(View.Pending());
  EXPECT_EQ(Wakes, 5);
}

// A pass thread and the window's: taps and a turning cube, frames as fast as they may come.
TEST(FrameViewThreadsTest, FramesOnTheWindowsThreadShowEveryTapAndEndWithTheNewestState) {
  TGameControl a;
  a.Name = "A";
  TCallLog log;
  TFrameView view{log, 2ms};
  std::atomic<int> asked{0};
  view.OnFrameDue = [&] { asked.fetch_add(1); };
  std::atomic<bool> done{false};
  constexpr int Passes = 3000;
  std::thread passes([&] {
    for (int i = 1; i <= Passes; ++i) {
      // Pressed in one pass and let go in the next: every tap is shorter than a frame.
      view.SetHeld(&a, i % 2 == 1);
      view.SetCubeAngles(static_cast<float>(i), 0, 0);
      view.PassEnded();
      if (i % 50 == 0) std::this_thread::sleep_for(1ms);
    }
    done = true;
  });
  std::vector<std::string> shown;
  int frames = 0;
  while (!done) {
    if (asked.exchange(0) > 0 && view.Due()) frames += static_cast<int>(view.ApplyFrame());
    auto calls = log.Take();
    shown.insert(shown.end(), calls.begin(), calls.end());
  }
  passes.join();
  // The last changes and a tap's release, as the window's timer shows them.
  for (int i = 0; i < 3 && view.Pending(); ++i) view.ApplyFrame();
  for (auto& call : log.Take()) shown.push_back(call);

  EXPECT_GT(frames, 1);
  EXPECT_FALSE(view.Pending());
  std::vector<std::string> held;
  int lastCube = 0;
  bool cubesInOrder = true;
  for (const std::string& call : shown) {
    if (call.rfind("A ", 0) == 0) held.push_back(call);
    if (call.rfind("cube ", 0) == 0) {
      const int x = std::stoi(call.substr(5));
      cubesInOrder = cubesInOrder && x > lastCube;
      lastCube = x;
    }
  }
  ASSERT_FALSE(held.empty());
  for (size_t i = 0; i < held.size(); ++i)
    ASSERT_EQ(held[i], i % 2 == 0 ? "A held" : "A released") << "call " << i << " of " << held.size();
  EXPECT_EQ(held.back(), "A released") << "the last pass let go";
  EXPECT_TRUE(cubesInOrder);
  EXPECT_EQ(lastCube, Passes) << "the newest state is shown last";
}

}  // namespace
}  // namespace kestrova
