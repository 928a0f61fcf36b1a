#include "mapping/update_cycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../output/captured_log.h"
#include "recording_output.h"
#include "output/log_vigem_api.h"
#include "output/queued_input_simulation.h"
#include "intake/request_meter.h"
#include "mapping/startup_bindings.h"

namespace kestrova {
namespace {

class TRecordingView : public IUpdateView {
 public:
  void ShowRequestMeanTime(const std::string& text) override { MeanTime = text; }
  void LightLamp() override { Lamp = true; }
  void ShowTouchMark(float left, float top) override {
    MarkShown = true;
    MarkLeft = left;
    MarkTop = top;
  }
  void HideTouchMark() override { MarkShown = false; }
  void SetHeld(const TGameControl* control, bool held) override { HeldCalls.emplace_back(control, held); }
  void SetCaption(const TGameControl*, const std::string&) override {}
  void SetCubeAngles(float x, float y, float z) override { Cube = {x, y, z}; }

  std::string MeanTime;
  bool Lamp = false;
  bool MarkShown = false;
  float MarkLeft = -1, MarkTop = -1;
  std::vector<std::pair<const TGameControl*, bool>> HeldCalls;
  std::tuple<float, float, float> Cube{-1, -1, -1};
};

TInputEvent Key(TInputEvent::TKind kind, uint32_t code) {
  TInputEvent e;
  e.Kind = kind;
  e.Code = code;
  return e;
}
TInputEvent Move(int32_t x, int32_t y) {
  TInputEvent e;
  e.Kind = TInputEvent::MouseMove;
  e.X = x;
  e.Y = y;
  return e;
}
TInputEvent Wheel(uint8_t direction) {
  TInputEvent e;
  e.Kind = TInputEvent::MouseWheel;
  e.Button = direction;
  e.Amount = 120;
  return e;
}

constexpr uint32_t KeyA = 0x001E0000, KeyB = 0x00300000;
using TEvents = std::vector<TInputEvent>;

class UpdateCycle : public testing::Test {
 protected:
  void SetUp() override {
    BindStartUpControls(Bindings, Set);
    Service = std::make_shared<TRecordingService>();
    Services.AddPlatformService(IID_IFMXInputSimulationService, Service);
    // One pass, one SendQueue: the pointer timer's steps are tested on their own.
    Cycle.SetPointerSmoothing(false);
  }
  TGameControl* GamePadControl(const std::string& name) {
    for (const auto& c : Set.GamePad->Controls)
      if (c->Name == name) return c.get();
    return nullptr;
  }
  // Runs one pass and answers what it sent.
  TEvents Pass() {
    Cycle.Run();
    return Service->Sent.back();
  }

  TControllerSet Set;
  TControlBindings Bindings;
  TRecordingView View;
  TPlatformServices Services;
  std::shared_ptr<TRecordingService> Service;
  TUpdateCycle Cycle{Set, Bindings, View, Services};
};

TEST_F(UpdateCycle, HeldKeyRepeatsEveryPassAndReleasesOnce) {
  Set.GamePad->SetButtons(0x8000);  // A: the A key at start
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyDown, KeyA)});
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyDown, KeyA)});
  EXPECT_FALSE(Bindings.Find(GamePadControl("A"))->Released);
  // No pass, no release: a stopped server or a silent client leaves the key down.
  EXPECT_EQ(Service->Sent.size(), 2u);
  Set.GamePad->SetButtons(0);
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyUp, KeyA)});
  EXPECT_EQ(Pass(), TEvents{});
  EXPECT_TRUE(Bindings.Find(GamePadControl("A"))->Released);
  const TGameControl* a = GamePadControl("A");
  std::vector<std::pair<const TGameControl*, bool>> held = {{a, true}, {a, true}, {a, false}};
  EXPECT_EQ(View.HeldCalls, held);
}

TEST_F(UpdateCycle, NeverHeldControlsSendNothingButEveryPassSendsItsQueue) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), TEvents{});
  EXPECT_EQ(Service->Sent.size(), 3u);
  EXPECT_TRUE(View.HeldCalls.empty());
  EXPECT_TRUE(View.Lamp);
  EXPECT_EQ(View.MeanTime, "0.00");
}

TEST_F(UpdateCycle, EachPassShowsTheMeanTimeOfTheLastHundredRequests) {
  RequestMeter.Reset();
  Pass();
  EXPECT_EQ(View.MeanTime, "0.00");
  // 100 requests 12.5 ms apart: 1237 whole ms from the first to the hundredth.
  for (int i = 0; i < 100; ++i) RequestMeter.CountRequestAt(int64_t{1'000'000'000} + i * 125'000);
  Pass();
  EXPECT_EQ(View.MeanTime, "12.37");
  View.MeanTime.clear();
  Pass();
  EXPECT_EQ(View.MeanTime, "12.37") << "every pass";
  for (int i = 0; i < 100; ++i) RequestMeter.CountRequestAt(int64_t{2'000'000'000} + i * 50'000);
  Pass();
  EXPECT_EQ(View.MeanTime, "4.95");
  RequestMeter.Reset();
}

TEST_F(UpdateCycle, MissingServiceEndsThePassBeforeAnyOutput) {
  Services.RemovePlatformService(IID_IFMXInputSimulationService);
  Set.GamePad->SetButtons(0x8000);
  try {
    Cycle.Run();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "_di_IFMXInputSimulationService is not available");
  }
  EXPECT_TRUE(Bindings.Find(GamePadControl("A"))->Released);
  EXPECT_TRUE(View.HeldCalls.empty());
  EXPECT_TRUE(Service->Sent.empty());
}

TEST_F(UpdateCycle, StickDirectionsMoveTheMouseBySpeed) {
  // LStickUp is "Mouse Y-" and LStickRight "Mouse X+" at start; the speed starts at 6.
  EXPECT_FLOAT_EQ(Cycle.MouseSpeed.Speed(), 6.0f);
  Set.GamePad->SetLeftStick(0.5f, 0.8f);  // 32 degrees: up and right
  EXPECT_EQ(Pass(), TEvents{Move(3, -4)});  // y -4.8: 0.8 carried
  Set.GamePad->SetLeftStick(0.3f, 0.9f);  // 18.4 degrees: up only, x is ignored
  EXPECT_EQ(Pass(), TEvents{Move(0, -6)});  // -5.4 and the carried -0.8
  Cycle.MouseSpeed.SetTrackValue(20);
  Set.GamePad->SetLeftStick(-1.0f, 0.0f);
  EXPECT_EQ(Pass(), TEvents{Move(-10, 0)});
  Set.GamePad->SetLeftStick(0.0f, 0.0005f);  // inside the dead zone: no move at all
  EXPECT_EQ(Pass(), TEvents{});
}

TEST_F(UpdateCycle, ASlowDeflectionMovesThePointerAndTheCurveKeepsFullSpeed) {
  // 0.15 to the right: 0.9 pixels a message, which truncation alone never moved.
  int moved = 0;
  for (int i = 0; i < 10; ++i) {
    Set.GamePad->SetLeftStick(0.15f, 0.0f);
    for (const auto& e : Pass()) moved += e.X;
  }
  EXPECT_EQ(moved, 9);
  Set.GamePad->SetLeftStick(0.0f, 0.0f);
  EXPECT_EQ(Pass(), TEvents{}) << "the carry of a stick at rest is dropped";

  struct TCase {
    TPointerCurve Curve;
    float Deflection;
    int Expected;  // pixels over 10 messages at speed 6
  };
  for (const TCase& c : {TCase{TPointerCurve::Quadratic, 0.5f, 15}, TCase{TPointerCurve::Cubic, 0.5f, 7},
                         TCase{TPointerCurve::Cubic, 1.0f, 60}, TCase{TPointerCurve::Linear, 1.0f, 60}}) {
    SCOPED_TRACE(PointerCurveName(c.Curve));
    Cycle.PointerCurve = c.Curve;
    int total = 0;
    for (int i = 0; i < 10; ++i) {
      Set.GamePad->SetLeftStick(c.Deflection, 0.0f);
      for (const auto& e : Pass()) total += e.X;
    }
    EXPECT_EQ(total, c.Expected);
    Set.GamePad->SetLeftStick(0.0f, 0.0f);
    Pass();
  }
}

// Records from the pass and from the pointer timer's thread.
class TTimedMoveRecorder : public TQueuedInputSimulation {
 public:
  std::mutex Lock;
  std::vector<std::pair<std::chrono::steady_clock::time_point, TInputEvent>> Moves;

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    std::lock_guard<std::mutex> guard(Lock);
    for (const TInputEvent& e : events)
      if (e.Kind == TInputEvent::MouseMove) Moves.emplace_back(std::chrono::steady_clock::now(), e);
  }
};

TEST(UpdateCycleSmoothing, AMessagesMotionGlidesOverTheIntervalAndStopsWithTheStick) {
  // Full deflection (10 pixels a message), and a slow one whose pixels fall on a few of the steps:
  // the timer thread sleeps through the others, and a pass finds it asleep until a later step.
  struct TCase {
    float Stick;
    int Total;
    size_t FewestMoves;
    int LargestBelow;
  };
  for (const TCase& c : {TCase{1.0f, 20, 5, 10}, TCase{0.25f, 5, 4, 2}}) {
    SCOPED_TRACE(c.Stick);
    TControllerSet set;
    TControlBindings bindings;
    BindStartUpControls(bindings, set);
    TRecordingView view;
    TPlatformServices services;
    auto service = std::make_shared<TTimedMoveRecorder>();
    services.AddPlatformService(IID_IFMXInputSimulationService, service);
    {
      TUpdateCycle cycle(set, bindings, view, services);
      ASSERT_TRUE(cycle.PointerSmoothing()) << "on by default";
      cycle.MouseSpeed.SetTrackValue(20);  // 10 pixels a message at full deflection
      // Two messages 40 ms apart (as the 3DS page sends), then the stick at rest.
      set.GamePad->SetLeftStick(c.Stick, 0.0f);
      cycle.Run();
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      cycle.Run();
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      set.GamePad->SetLeftStick(0.0f, 0.0f);
      cycle.Run();
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }  // the timer thread has ended here
    int total = 0, largest = 0;
    for (const auto& [at, e] : service->Moves) {
      total += e.X;
      largest = std::max(largest, e.X);
      EXPECT_EQ(e.Y, 0);
    }
    EXPECT_EQ(total, c.Total) << "the whole motion, no more";
    EXPECT_GE(service->Moves.size(), c.FewestMoves) << "in steps between the messages";
    EXPECT_LT(largest, c.LargestBelow) << "no step is a whole message's motion";
  }
}

TEST_F(UpdateCycle, WheelMotionAndStickCodesSendNothingOnRelease) {
  TGameControl* a = GamePadControl("A");
  for (AssignmentCode code : {codes::WheelUp, codes::MouseYPlus, AssignmentCode{0x2021}, AssignmentCode{0x4028}}) {
    SCOPED_TRACE(code);
    Bindings.SetAssignment(a, code);
    Set.GamePad->SetButtons(0x8000);
    TEvents held = Pass();
    if (code == codes::WheelUp) {
      EXPECT_EQ(held, TEvents{Wheel(1)});
      EXPECT_EQ(Pass(), TEvents{Wheel(1)});  // one notch per message
    } else {
      EXPECT_EQ(held, TEvents{});  // a button has no analog value
    }
    Set.GamePad->SetButtons(0);
    EXPECT_EQ(Pass(), TEvents{});
    EXPECT_TRUE(Bindings.Find(a)->Released);
  }
}

TEST_F(UpdateCycle, MouseButtonsAndGapCodes) {
  TGameControl* a = GamePadControl("A");
  Bindings.SetAssignment(a, 0x02040000);
  Bindings.SetAssignment(GamePadControl("B"), 0x200E);  // a gap of the Xbox table acts as a key
  Set.GamePad->SetButtons(0x8000 | 0x4000);
  TEvents held = Pass();
  ASSERT_EQ(held.size(), 2u);
  TEvents released = (Set.GamePad->SetButtons(0), Pass());
  ASSERT_EQ(released.size(), 2u);
  TInputEvent down{TInputEvent::MouseDown, 4}, up{TInputEvent::MouseUp, 4};
  // Walk order is address order; check the contents, not the order of the two controls.
  EXPECT_TRUE((held[0] == down && held[1] == Key(TInputEvent::KeyDown, 0x200E)) ||
              (held[1] == down && held[0] == Key(TInputEvent::KeyDown, 0x200E)));
  EXPECT_TRUE((released[0] == up && released[1] == Key(TInputEvent::KeyUp, 0x200E)) ||
              (released[1] == up && released[0] == Key(TInputEvent::KeyUp, 0x200E)));
}

TEST_F(UpdateCycle, ScreenRegionsFireByTouchWithEdgeRules) {
  TScreenRegions regions(Bindings);
  Cycle.Regions = &regions;
  regions.AddRegion(KeyB, "", {10, 10, 50, 50}, true);
  TScreenRegion& off = regions.AddRegion(KeyA, "", {0, 0, 427, 240}, false);
  TWiiUGamePad& pad = *Set.GamePad;
  pad.tpTouch = true;
  pad.tpX = 20;  // preview x 10: the left edge belongs to the region
  pad.tpY = 40;
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyDown, KeyB)});
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyDown, KeyB)});
  pad.tpX = 100;  // preview x 50: the right edge does not
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyUp, KeyB)});
  pad.tpX = 60;
  pad.tpY = 19;  // preview y 9.5, above the top edge
  EXPECT_EQ(Pass(), TEvents{});
  pad.tpY = 20;
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyDown, KeyB)});
  pad.tpTouch = false;
  EXPECT_EQ(Pass(), TEvents{Key(TInputEvent::KeyUp, KeyB)});
  EXPECT_TRUE(Bindings.Find(off.Control)->Released) << "an unchecked region never fires";
}

TEST_F(UpdateCycle, TouchMarkFollowsTheTouchInsideThePreview) {
  TWiiUGamePad& pad = *Set.GamePad;
  pad.tpTouch = true;
  pad.tpX = 100;
  pad.tpY = 60;
  Pass();
  EXPECT_TRUE(View.MarkShown);
  EXPECT_FLOAT_EQ(View.MarkLeft, 47.5f);
  EXPECT_FLOAT_EQ(View.MarkTop, 27.5f);
  pad.tpX = 900;  // 450 is outside the 427-wide preview
  Pass();
  EXPECT_FALSE(View.MarkShown);
  pad.tpX = 100;
  pad.tpTouch = false;
  View.MarkShown = true;
  Pass();
  EXPECT_FALSE(View.MarkShown);
}

TEST_F(UpdateCycle, ClearingTheViewKeepsHeldOutputsHeld) {
  Set.GamePad->SetButtons(0x8000);
  Set.GamePad->tpTouch = true;
  Set.GamePad->tpX = 10;
  Set.GamePad->dirX.y = 1.0f;
  Pass();
  View.HeldCalls.clear();
  Cycle.ClearView();
  EXPECT_FALSE(View.MarkShown);
  EXPECT_EQ(View.Cube, std::make_tuple(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(View.HeldCalls.size(), Bindings.size());
  for (const auto& [control, held] : View.HeldCalls) EXPECT_FALSE(held);
  EXPECT_FALSE(Bindings.Find(GamePadControl("A"))->Released);
  EXPECT_EQ(Service->Sent.size(), 1u);
}

TEST_F(UpdateCycle, CubeFollowsTheGamePadOrientation) {
  Set.GamePad->dirY.y = 0.5f;
  Set.GamePad->dirX.y = -1.0f;
  Pass();
  EXPECT_EQ(View.Cube, std::make_tuple(-45.0f, 0.0f, -90.0f));
}

class UpdateCycleVJoy : public UpdateCycle {
 protected:
  void SetUp() override {
    UpdateCycle::SetUp();
    VJoy = std::make_unique<TVJoy>(std::make_unique<TRecordingVJoyApi>(Calls));
    Cycle.VJoy = VJoy.get();
    Cycle.VJoyLayout = ReadVJoyLayout(*VJoy);
  }
  std::vector<std::string> Calls;
  std::unique_ptr<TVJoy> VJoy;
};

TEST_F(UpdateCycleVJoy, OpposedAxisHalvesCancel) {
  Bindings.SetAssignment(GamePadControl("LStickRight"), 0x1801);  // Axis X+
  Bindings.SetAssignment(GamePadControl("RStickRight"), 0x1802);  // Axis X-
  Set.GamePad->SetLeftStick(0.5f, 0.0f);
  Set.GamePad->SetRightStick(0.5f, 0.0f);
  Pass();
  EXPECT_EQ(Calls, (std::vector<std::string>{"axis 48 16384", "send"}));
}

TEST_F(UpdateCycleVJoy, ReleasedAxisIsSentOnceMoreAtTheCentre) {
  Bindings.SetAssignment(GamePadControl("LStickUp"), 0x1803);  // Axis Y+
  Set.GamePad->SetLeftStick(0.0f, 1.0f);
  Pass();
  Set.GamePad->SetLeftStick(0.0f, 0.0f);
  Pass();
  Pass();
  EXPECT_EQ(Calls, (std::vector<std::string>{"axis 49 32767", "send", "axis 49 16384", "send", "send"}));
}

TEST_F(UpdateCycleVJoy, GyroOnTwoAxesIsSentEveryPassAndCentredWhenAimingStops) {
  TGamePadMotion motion;
  TMotionSettings settings;
  settings.GyroTarget = TGyroTarget::VJoyRxRy;
  settings.Activation = TGyroActivation::WhileHeld;
  motion.Configure(settings);
  Cycle.Motion = &motion;
  Set.GamePad->gyro = {10.0f / 360, -25.0f / 360, 0};  // right at 25, up at 10 degrees a second
  Set.GamePad->SetButtons(0x0080);                     // ZL: aiming
  Pass();
  Set.GamePad->SetButtons(0);
  Pass();
  Cycle.ReleaseAll();
  // Rx 0.25 right of centre, Ry 0.1 above it (HID axes grow downward; the float sums land a hair
  // short); then both centred.
  EXPECT_EQ(Calls, (std::vector<std::string>{"axis 51 20479", "axis 52 14745", "send", "axis 51 16384",
                                             "axis 52 16384", "send", "axis 51 16384", "axis 52 16384", "send"}));
}

TEST_F(UpdateCycleVJoy, ButtonsAndHats) {
  Bindings.SetAssignment(GamePadControl("A"), 0x1003);  // Button 3
  Bindings.SetAssignment(GamePadControl("B"), 0x1820);  // Hat 1 N
  Bindings.SetAssignment(GamePadControl("X"), 0x1821);  // Hat 1 E
  Cycle.VJoyLayout.ContinuousHatCount = 2;
  Set.GamePad->SetButtons(0x8000 | 0x4000 | 0x2000);
  Pass();
  EXPECT_EQ(Calls, (std::vector<std::string>{"btn 3", "cont 1 NE", "cont 2 centred", "send"}));
  Calls.clear();
  // A device with discrete hats is driven through them only.
  Cycle.VJoyLayout.DiscreteHatCount = 1;
  Set.GamePad->SetButtons(0);
  Pass();
  EXPECT_EQ(Calls, (std::vector<std::string>{"disc 1 centred", "send"}));
}

TEST_F(UpdateCycle, VJoyButtonWithoutLibraryFailsAfterTheRestWasSent) {
  TVJoy absent(nullptr);
  Cycle.VJoy = &absent;
  Bindings.SetAssignment(GamePadControl("A"), 0x1003);
  Set.GamePad->SetButtons(0x8000 | 0x4000);  // A: vJoy button, B: the B key
  try {
    Cycle.Run();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The SetBtn function address was not retrieved properly from the vJoy DLL!");
  }
  ASSERT_EQ(Service->Sent.size(), 1u);
  EXPECT_EQ(Service->Sent.back(), TEvents{Key(TInputEvent::KeyDown, KeyB)});
}

TEST_F(UpdateCycle, PadsGetSticksAndAReportEveryPass) {
  TLoggedPads pads(Cycle);
  TXboxController& xbox = pads.Xbox;
  TDualShockController& ds4 = pads.DualShock;
  Bindings.SetAssignment(GamePadControl("LStickUp"), 0x2023);     // Xbox L Stick Y+
  Bindings.SetAssignment(GamePadControl("RStickUp"), 0x4023);     // DS4 L Stick Y+
  Bindings.SetAssignment(GamePadControl("A"), 0x2007);            // Xbox LT
  Set.GamePad->SetButtons(0x8000);
  Set.GamePad->SetLeftStick(0.0f, 0.5f);
  Set.GamePad->SetRightStick(0.0f, 0.5f);
  Pass();
  EXPECT_EQ(xbox.State().LeftTrigger, 255);
  EXPECT_EQ(xbox.State().Sticks[1], 16384);  // left stick Y
  EXPECT_EQ(ds4.State().Sticks[1], 192);
  Set.GamePad->SetButtons(0);
  Set.GamePad->SetLeftStick(0.0f, 0.0f);
  Set.GamePad->SetRightStick(0.0f, 0.0f);
  Pass();
  EXPECT_EQ(xbox.State().LeftTrigger, 0);
  EXPECT_EQ(xbox.State().Sticks[1], 0);
  EXPECT_EQ(ds4.State().Sticks[1], 128);
  std::string text = pads.Log.Text();
  size_t xboxReports = 0, ds4Reports = 0;
  for (size_t at = 0; (at = text.find(R"("dev":"xbox","op":"SendReport")", at)) != std::string::npos; ++at) ++xboxReports;
  for (size_t at = 0; (at = text.find(R"("dev":"ds4","op":"SendReport")", at)) != std::string::npos; ++at) ++ds4Reports;
  EXPECT_EQ(xboxReports, 2u);
  EXPECT_EQ(ds4Reports, 2u);
}

TEST_F(UpdateCycle, ReleaseAllLetsGoOfEverythingHeldAndCentresThePads) {
  TCapturedLog log;
  auto api = std::make_shared<TLogViGEmApi>(log.Log);
  TXboxController xbox(api);
  Cycle.Xbox = &xbox;
  Bindings.SetAssignment(GamePadControl("B"), 0x02010000);      // Click 1
  Bindings.SetAssignment(GamePadControl("X"), 0x200C);          // Xbox A
  Bindings.SetAssignment(GamePadControl("LStickUp"), 0x2023);   // Xbox L Stick Y+
  Set.GamePad->SetButtons(0x8000 | 0x4000 | 0x2000);            // A (the A key), B, X
  Set.GamePad->SetLeftStick(0.0f, 1.0f);
  Pass();
  ASSERT_NE(xbox.State().Sticks[1], 0);
  ASSERT_FALSE(xbox.State().Buttons.Empty());
  const size_t passes = Service->Sent.size();

  Cycle.ReleaseAll();
  ASSERT_EQ(Service->Sent.size(), passes + 1);
  TInputEvent up;
  up.Kind = TInputEvent::MouseUp;
  up.Button = 1;
  const TEvents& sent = Service->Sent.back();
  EXPECT_NE(std::find(sent.begin(), sent.end(), Key(TInputEvent::KeyUp, KeyA)), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), up), sent.end());
  EXPECT_EQ(xbox.State(), TXboxState{}) << "the Xbox A is let go and the stick centred";
  for (const auto& [control, binding] : Bindings) EXPECT_TRUE(binding.Released);

  // Nothing held: nothing more to let go of.
  Cycle.ReleaseAll();
  EXPECT_EQ(Service->Sent.back(), TEvents{});
}

}  // namespace
}  // namespace kestrova

#include <chrono>
#include <mutex>
#include <thread>

#include "intake/http_parser.h"

namespace kestrova {
namespace {

// What the parser thread's passes sent, read from the test thread.
class TLockedRecordingService : public TQueuedInputSimulation {
 public:
  std::vector<TEvents> Snapshot() {
    std::lock_guard<std::mutex> guard(Lock);
    return Sent;
  }
  // Waits (bounded) until count passes were sent.
  std::vector<TEvents> WaitFor(size_t count) {
    for (int i = 0; i < 500; ++i) {
      auto sent = Snapshot();
      if (sent.size() >= count) return sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Snapshot();
  }

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    std::lock_guard<std::mutex> guard(Lock);
    Sent.push_back(events);
  }

 private:
  std::mutex Lock;
  std::vector<TEvents> Sent;
};

TEST(UpdateCycleWithParser, OnePassPerMessageAndAHeldKeyWaitsForTheNextMessage) {
  TCircularBuffer queue;
  TControlBindings bindings;
  TNullUpdateView view;
  TPlatformServices services;
  auto service = std::make_shared<TLockedRecordingService>();
  std::mutex errorsLock;
  std::vector<std::string> errors;
  std::unique_ptr<TUpdateCycle> cycle;
  // Without a dispatcher the parser runs the pass on its own thread; the test only reads.
  THTTPParser parser(true, [&] { cycle->Run(); }, nullptr, queue);
  parser.SetErrorSink([&](const std::string& text) {
    std::lock_guard<std::mutex> guard(errorsLock);
    errors.push_back(text);
  });
  BindStartUpControls(bindings, parser.Controllers);
  cycle = std::make_unique<TUpdateCycle>(parser.Controllers, bindings, view, services);
  parser.Start();

  // No service yet: the pass fails before any output, the parser reports it and goes on.
  queue.Push(R"({"wiiUGamePad":{"hold":32768}})");
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> guard(errorsLock);
      if (!errors.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard<std::mutex> guard(errorsLock);
    ASSERT_EQ(errors, std::vector<std::string>{"_di_IFMXInputSimulationService is not available"});
  }

  services.AddPlatformService(IID_IFMXInputSimulationService, service);
  queue.Push(R"({"wiiUGamePad":{"hold":32768}})");
  auto sent = service->WaitFor(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], TEvents{Key(TInputEvent::KeyDown, KeyA)});

  // The client goes quiet (or the server stops): no pass, so the key stays down.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(service->Snapshot().size(), 1u);

  queue.Push(R"({"wiiUGamePad":{"hold":0}})");
  sent = service->WaitFor(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], TEvents{Key(TInputEvent::KeyUp, KeyA)});
  parser.Terminate();
}

}  // namespace
}  // namespace kestrova
