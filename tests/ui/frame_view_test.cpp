#include "ui/frame_view.h"

#include <gtest/gtest.h>

#include <string>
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

class FrameViewTest : public ::testing::Test {
 protected:
  FrameViewTest() {
    A.Name = "A";
    B.Name = "B";
    View.OnPending = [this] { ++Wakes; };
  }
  // Runs one frame and returns what reached the window.
  std::vector<std::string> Frame() {
    View.ApplyFrame();
    return Log.Take();
  }
  TGameControl A, B;
  TCallLog Log;
  TFrameView View{Log};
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
  }
  EXPECT_TRUE(Log.Calls.empty()) << "nothing reaches the window before its frame";
  EXPECT_EQ(Wakes, 1);
  EXPECT_EQ(Frame(), (Calls{"time 1.04", "lamp", "mark 14,20", "cube -40,0,0", "A held"}));
  EXPECT_FALSE(View.Pending());
}

TEST_F(FrameViewTest, WhatTheWindowAlreadyShowsAsksForNoFrame) {
  View.LightLamp();
  View.SetHeld(&A, true);
  View.ShowRequestMeanTime("0.50");
  Frame();
  Wakes = 0;
  // The same state again, as every message of a held control repeats it.
  View.LightLamp();
  View.SetHeld(&A, true);
  View.SetHeld(&B, false);
  View.ShowRequestMeanTime("0.50");
  View.HideTouchMark();
  View.SetCubeAngles(0, 0, 0);
  EXPECT_EQ(Wakes, 0);
  EXPECT_FALSE(View.Pending());
  // A change that is undone within the frame shows nothing.
  View.ShowTouchMark(5, 5);
  View.HideTouchMark();
  EXPECT_EQ(Frame(), Calls{});
}

TEST_F(FrameViewTest, ATapShorterThanAFrameStillShowsForOneFrame) {
  View.SetHeld(&A, true);
  View.SetHeld(&A, false);
  EXPECT_EQ(Frame(), Calls{"A held"});
  EXPECT_TRUE(View.Pending()) << "the release waits for the next frame";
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

}  // namespace
}  // namespace kestrova
