#include "mapping/update_cycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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


// --- Layers, turbo and profile actions

constexpr uint32_t KeyX = 0x002D0000, KeyY = 0x00150000, KeyM = 0x00320000;
constexpr uint32_t MaskA = 0x8000, MaskB = 0x4000, MaskZL = 0x0080, MaskZR = 0x0040, MaskL = 0x0020, MaskR = 0x0010;

TInputEvent Down(uint32_t code) { return Key(TInputEvent::KeyDown, code); }
TInputEvent Up(uint32_t code) { return Key(TInputEvent::KeyUp, code); }

// Events of one pass in a fixed order: the walk goes by control address, which a test does not
// choose.
TEvents Sorted(TEvents events) {
  std::sort(events.begin(), events.end(), [](const TInputEvent& a, const TInputEvent& b) {
    return std::tie(a.Kind, a.Code, a.Button) < std::tie(b.Kind, b.Code, b.Button);
  });
  return events;
}

class UpdateCycleLayers : public UpdateCycle {
 protected:
  void SetUp() override {
    UpdateCycle::SetUp();
    // ZL and ZR hold layers 1 and 2, L and R toggle layers 3 and 4.
    Bindings.SetAssignment(GamePadControl("ZL"), codes::LayerHold(1));
    Bindings.SetAssignment(GamePadControl("ZR"), codes::LayerHold(2));
    Bindings.SetAssignment(GamePadControl("L"), codes::LayerToggle(3));
    Bindings.SetAssignment(GamePadControl("R"), codes::LayerToggle(4));
    // A: the A key, X in layer 1, Y in layer 3, nothing in layer 4, layer 2 falls through.
    TGameControl* a = GamePadControl("A");
    Bindings.SetLayerCode(a, 1, KeyX);
    Bindings.SetLayerCode(a, 3, KeyY);
    Bindings.SetLayerCode(a, 4, codes::None);
    // B: the B key in every layer but 2, where it is X.
    Bindings.SetLayerCode(GamePadControl("B"), 2, KeyX);
  }
  TEvents PassWith(uint32_t mask) {
    Set.GamePad->SetButtons(mask);
    return Pass();
  }
};

struct TLayerStep {
  uint32_t Held;
  TEvents Sent;  // sorted
  int Layer;     // in effect after the pass
};
struct TLayerCase {
  const char* Label;
  std::vector<TLayerStep> Steps;
};

TEST_F(UpdateCycleLayers, HoldToggleFallThroughAndTwoLayerControls) {
  const TLayerCase cases[] = {
      {"hold",
       {{MaskA, {Down(KeyA)}, 0},
        {MaskA | MaskZL, {Down(KeyX), Up(KeyA)}, 1},
        {MaskA | MaskZL, {Down(KeyX)}, 1},
        {MaskA, {Down(KeyA), Up(KeyX)}, 0},
        {0, {Up(KeyA)}, 0}}},
      {"fall through",
       {{MaskZL | MaskB, {Down(KeyB)}, 1}, {MaskZL, {Up(KeyB)}, 1}, {MaskZL | MaskA, {Down(KeyX)}, 1},
        {MaskZL, {Up(KeyX)}, 1}, {0, {}, 0}}},
      {"the same code in both layers stays held",
       {{MaskB, {Down(KeyB)}, 0}, {MaskB | MaskZL, {Down(KeyB)}, 1}, {MaskB, {Down(KeyB)}, 0}, {0, {Up(KeyB)}, 0}}},
      {"toggle",
       {{MaskL, {}, 3}, {0, {}, 3}, {MaskA, {Down(KeyY)}, 3}, {0, {Up(KeyY)}, 3}, {MaskL, {}, 0},
        {MaskA, {Down(KeyA)}, 0}, {0, {Up(KeyA)}, 0}}},
      {"a layer's own nothing silences the control",
       {{MaskR, {}, 4}, {MaskA, {}, 4}, {0, {}, 4}, {MaskR, {}, 0}}},
      {"the later hold wins and the earlier comes back",
       {{MaskZL, {}, 1},
        {MaskZL | MaskZR, {}, 2},
        {MaskZL | MaskZR | MaskA, {Down(KeyA)}, 2},  // layer 2 falls through for A
        {MaskZL | MaskA, {Down(KeyX), Up(KeyA)}, 1},
        {MaskZL | MaskZR | MaskA, {Down(KeyA), Up(KeyX)}, 2},
        {0, {Up(KeyA)}, 0}}},
      {"a hold over a toggle",
       {{MaskL, {}, 3}, {MaskZL, {}, 1}, {MaskZL | MaskA, {Down(KeyX)}, 1}, {MaskA, {Down(KeyY), Up(KeyX)}, 3},
        {0, {Up(KeyY)}, 3}, {MaskL, {}, 0}, {0, {}, 0}}},
      {"two presses in one message: the later in the walk wins, each read in the layer before",
       {{MaskZL | MaskL, {}, -1}, {0, {}, 3}, {MaskL, {}, 0}}},
  };
  for (const TLayerCase& c : cases) {
    SCOPED_TRACE(c.Label);
    int step = 0;
    for (const TLayerStep& s : c.Steps) {
      SCOPED_TRACE(step++);
      EXPECT_EQ(Sorted(PassWith(s.Held)), Sorted(s.Sent));
      if (s.Layer >= 0) {
        EXPECT_EQ(Cycle.ActiveLayer(), s.Layer);
      }
    }
    ASSERT_EQ(Cycle.ActiveLayer(), 0) << "each case ends on the base";
  }
}

TEST_F(UpdateCycleLayers, ChangingLayerReleasesFirstThenTheNewCodesAct) {
  TGameControl* x = GamePadControl("X");  // X key at start, layer 1: the Y key
  Bindings.SetLayerCode(x, 1, KeyY);
  PassWith(MaskA | 0x2000);
  const TEvents sent = PassWith(MaskA | 0x2000 | MaskZL);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(Sorted(TEvents(sent.begin(), sent.begin() + 2)), Sorted({Up(KeyA), Up(KeyX)}));
  EXPECT_EQ(Sorted(TEvents(sent.begin() + 2, sent.end())), Sorted({Down(KeyX), Down(KeyY)}));
}

TEST_F(UpdateCycleLayers, ALayerControlKeepsActingAsItUntilLetGo) {
  TGameControl* zl = GamePadControl("ZL");
  Bindings.SetLayerCode(zl, 1, KeyM);  // its own code in the layer it holds
  const std::vector<TLayerStep> steps = {
      {MaskZL, {}, 1}, {MaskZL, {}, 1}, {MaskZL | MaskA, {Down(KeyX)}, 1}, {MaskA, {Down(KeyA), Up(KeyX)}, 0},
      {0, {Up(KeyA)}, 0}, {MaskZL, {}, 1}, {0, {}, 0},
  };
  for (const TLayerStep& s : steps) {
    EXPECT_EQ(Sorted(PassWith(s.Held)), Sorted(s.Sent));
    EXPECT_EQ(Cycle.ActiveLayer(), s.Layer);
  }
  // Its highlight follows the control like any other.
  const TGameControl* control = zl;
  size_t on = 0, off = 0;
  for (const auto& [c, held] : View.HeldCalls)
    if (c == control) ++(held ? on : off);
  EXPECT_EQ(on, 4u);
  EXPECT_EQ(off, 2u);
}

TEST_F(UpdateCycleLayers, LayerCodesActOnlyAtAPress) {
  // B is the B key in the base; in layer 1 it holds layer 2. Held into layer 1, it does not.
  TGameControl* b = GamePadControl("B");
  Bindings.SetLayerCode(b, 1, codes::LayerHold(2));
  const std::vector<TLayerStep> steps = {
      {MaskB, {Down(KeyB)}, 0},
      {MaskB | MaskZL, {Up(KeyB)}, 1},
      {MaskB | MaskZL | MaskA, {Down(KeyX)}, 1},
      {MaskZL | MaskA, {Down(KeyX)}, 1},
      {MaskZL | MaskA | MaskB, {Down(KeyA), Up(KeyX)}, 2},  // pressed in layer 1: holds layer 2
      {MaskA | MaskB, {Down(KeyA)}, 2},
      {MaskA, {Down(KeyA)}, 0},
      {0, {Up(KeyA)}, 0},
  };
  for (const TLayerStep& s : steps) {
    EXPECT_EQ(Sorted(PassWith(s.Held)), Sorted(s.Sent));
    EXPECT_EQ(Cycle.ActiveLayer(), s.Layer);
  }
}

TEST_F(UpdateCycleLayers, ChangingLayerLetsGoOfPadButtonsAndCentresSticksAndAxes) {
  TLoggedPads pads(Cycle);
  std::vector<std::string> calls;
  TVJoy vjoy(std::make_unique<TRecordingVJoyApi>(calls));
  Cycle.VJoy = &vjoy;
  Cycle.VJoyLayout = ReadVJoyLayout(vjoy);
  TGameControl* a = GamePadControl("A");
  Bindings.SetAssignment(a, 0x2001);                      // Xbox A; X key in layer 1
  Bindings.SetAssignment(GamePadControl("LStickUp"), 0x2023);  // Xbox L Stick Y+, as in every layer
  Bindings.SetAssignment(GamePadControl("RStickUp"), 0x1803);  // Axis Y+; nothing in layer 1
  Bindings.SetLayerCode(GamePadControl("RStickUp"), 1, codes::None);
  Bindings.SetAssignment(GamePadControl("LStickRight"), 0x2021);  // Xbox L Stick X+; Y+ in layer 1
  Bindings.SetLayerCode(GamePadControl("LStickRight"), 1, 0x2023);
  auto passWith = [&](uint32_t mask) {
    Set.GamePad->SetButtons(mask);
    Set.GamePad->SetLeftStick(0.5f, 0.5f);  // up and right
    Set.GamePad->SetRightStick(0.0f, 1.0f);
    return Pass();
  };
  EXPECT_EQ(passWith(MaskA), TEvents{});
  EXPECT_FALSE(pads.Xbox.State().Buttons.Empty());
  EXPECT_EQ(pads.Xbox.State().Sticks[0], 16384);
  EXPECT_EQ(pads.Xbox.State().Sticks[1], 16384);
  calls.clear();
  EXPECT_EQ(passWith(MaskA | MaskZL), TEvents{Down(KeyX)});
  EXPECT_TRUE(pads.Xbox.State().Buttons.Empty()) << "Xbox A let go";
  EXPECT_EQ(pads.Xbox.State().Sticks[0], 0) << "X centred";
  EXPECT_EQ(pads.Xbox.State().Sticks[1], 32767) << "both halves now drive Y";
  EXPECT_EQ(calls, (std::vector<std::string>{"axis 49 16384", "send"})) << "the axis sent once more at the centre";
}

TEST_F(UpdateCycleLayers, NothingLeftThatSwitchesALayerOffTurnsItOff) {
  PassWith(MaskL);
  PassWith(0);
  ASSERT_EQ(Cycle.ActiveLayer(), 3);
  Bindings.SetAssignment(GamePadControl("L"), KeyM);
  Bindings.SetAssignment(GamePadControl("ZL"), KeyM);
  Bindings.SetAssignment(GamePadControl("ZR"), KeyM);
  Bindings.SetAssignment(GamePadControl("R"), KeyM);
  EXPECT_EQ(PassWith(MaskA), TEvents{Down(KeyA)});
  EXPECT_EQ(Cycle.ActiveLayer(), 0);
}

TEST_F(UpdateCycleLayers, ARegionHoldingALayerEndsItsHoldWhenRemoved) {
  TScreenRegions regions(Bindings);
  Cycle.Regions = &regions;
  TScreenRegion& region = regions.AddRegion(codes::LayerHold(1), "", {0, 0, 100, 100}, true);
  Set.GamePad->tpTouch = true;
  Set.GamePad->tpX = 20;
  Set.GamePad->tpY = 20;
  EXPECT_EQ(PassWith(MaskA), TEvents{Down(KeyX)});
  EXPECT_EQ(Cycle.ActiveLayer(), 1);
  regions.RemoveRegion(&region);
  EXPECT_EQ(Sorted(PassWith(MaskA)), Sorted({Down(KeyA), Up(KeyX)}));
  EXPECT_EQ(Cycle.ActiveLayer(), 0);
}

TEST_F(UpdateCycleLayers, ReleaseAllTurnsLayersOffAndAHeldControlWaitsToBeLetGo) {
  PassWith(MaskL);
  EXPECT_EQ(PassWith(MaskA | MaskZL), TEvents{Down(KeyX)});
  Cycle.ReleaseAll();
  EXPECT_EQ(Service->Sent.back(), TEvents{Up(KeyX)});
  EXPECT_EQ(Cycle.ActiveLayer(), 0);
  // Still held: nothing, not even the layer ZL holds; let go and pressed again, as usual.
  EXPECT_EQ(PassWith(MaskA | MaskZL), TEvents{});
  EXPECT_EQ(Cycle.ActiveLayer(), 0);
  EXPECT_EQ(PassWith(MaskZL), TEvents{});
  EXPECT_EQ(PassWith(0), TEvents{});
  EXPECT_EQ(PassWith(MaskA), TEvents{Down(KeyA)});
  EXPECT_EQ(PassWith(MaskA | MaskZL), (TEvents{Up(KeyA), Down(KeyX)}));
}

// Turbo on a clock of the test's own: messages every 10 ms, the timer run whenever it asks.
class UpdateCycleTurbo : public UpdateCycleLayers {
 protected:
  void SetUp() override {
    UpdateCycleLayers::SetUp();
    Cycle.TurboThread = false;
    Cycle.Clock = [this] { return Now; };
  }
  using TTime = std::chrono::steady_clock::time_point;
  struct TTimed {
    std::chrono::nanoseconds At;
    TInputEvent Event;
    friend bool operator==(const TTimed&, const TTimed&) = default;
  };
  void RunTimerUntil(TTime until) {
    while (auto next = Cycle.NextTurboTick()) {
      if (*next > until) break;
      const size_t before = Service->Sent.size();
      Cycle.RunTurbo(*next);
      for (size_t i = before; i < Service->Sent.size(); ++i)
        for (const TInputEvent& e : Service->Sent[i]) Seen.push_back({*next - Start, e});
    }
  }
  // A message at at (from Start) with mask held.
  void Message(std::chrono::nanoseconds at, uint32_t mask) {
    RunTimerUntil(Start + at);
    Now = Start + at;
    for (const TInputEvent& e : PassWith(mask)) Seen.push_back({at, e});
  }
  // Holds mask from 0 to until (messages every 10 ms), lets go at until.
  void HoldFor(uint32_t mask, std::chrono::milliseconds until) {
    for (std::chrono::milliseconds at{0}; at < until; at += std::chrono::milliseconds(10)) Message(at, mask);
    Message(until, 0);
  }

  TTime Start = TTime{} + std::chrono::hours(1);
  TTime Now = Start;
  std::vector<TTimed> Seen;
};

TEST_F(UpdateCycleTurbo, PressesAndReleasesAtTheRate) {
  using namespace std::chrono_literals;
  struct TCase {
    uint8_t Rate;
    std::chrono::milliseconds HeldFor;
    std::vector<std::pair<std::chrono::nanoseconds, bool>> Expected;  // time, down
  };
  const TCase cases[] = {
      {1, 1200ms, {{0ms, true}, {500ms, false}, {1000ms, true}, {1200ms, false}}},
      {10, 320ms,
       {{0ms, true}, {50ms, false}, {100ms, true}, {150ms, false}, {200ms, true}, {250ms, false}, {300ms, true},
        {320ms, false}}},
      {30, 110ms,
       {{0ms, true}, {16666667ns, false}, {33333334ns, true}, {50ms, false}, {66666667ns, true},
        {83333334ns, false}, {100ms, true}, {110ms, false}}},
      // Let go while up: nothing more to release.
      {10, 170ms, {{0ms, true}, {50ms, false}, {100ms, true}, {150ms, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Rate));
    Seen.clear();
    ASSERT_TRUE(Bindings.SetTurbo(GamePadControl("A"), 0, c.Rate));
    HoldFor(MaskA, c.HeldFor);
    std::vector<TTimed> expected;
    for (const auto& [at, down] : c.Expected) expected.push_back({at, down ? Down(KeyA) : Up(KeyA)});
    EXPECT_EQ(Seen, expected);
    EXPECT_FALSE(Cycle.NextTurboTick()) << "nothing repeats once let go";
    Start = Now + 1s;  // the next case
  }
}

TEST_F(UpdateCycleTurbo, PadButtonsRepeatThroughTheirReports) {
  using namespace std::chrono_literals;
  TLoggedPads pads(Cycle);
  TGameControl* a = GamePadControl("A");
  Bindings.SetAssignment(a, 0x2001);
  Bindings.SetTurbo(a, 0, 10);
  auto pressed = [&] { return !pads.Xbox.State().Buttons.Empty(); };
  auto reports = [&] {
    const std::string text = pads.Log.Text();
    size_t count = 0;
    for (size_t at = 0; (at = text.find(R"("dev":"xbox","op":"SendReport")", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  Message(0ms, MaskA);
  EXPECT_TRUE(pressed());
  Message(40ms, MaskA);
  EXPECT_TRUE(pressed());
  const size_t passes = reports();
  RunTimerUntil(Start + 50ms);
  EXPECT_FALSE(pressed());
  EXPECT_EQ(reports(), passes + 1) << "the timer sends the pad's report";
  RunTimerUntil(Start + 100ms);
  EXPECT_TRUE(pressed());
  EXPECT_EQ(reports(), passes + 2);
  Message(120ms, 0);
  EXPECT_FALSE(pressed());
  EXPECT_TRUE(Seen.empty()) << "no keyboard events";
}

TEST_F(UpdateCycleTurbo, EachLayerCodeHasItsOwnRate) {
  using namespace std::chrono_literals;
  TGameControl* a = GamePadControl("A");
  Bindings.SetTurbo(a, 1, 10);  // X in layer 1 repeats, the A key of the base does not
  Message(0ms, MaskZL | MaskA);
  Message(10ms, MaskZL | MaskA);
  RunTimerUntil(Start + 60ms);
  Message(60ms, MaskA);  // layer 1 ends while X is up: nothing to release, A goes down
  Message(70ms, MaskA);
  Message(80ms, 0);
  const std::vector<TTimed> expected = {{0ms, Down(KeyX)}, {50ms, Up(KeyX)}, {60ms, Down(KeyA)}, {70ms, Down(KeyA)},
                                        {80ms, Up(KeyA)}};
  EXPECT_EQ(Seen, expected);
  EXPECT_FALSE(Cycle.NextTurboTick());

  Seen.clear();
  Message(100ms, MaskZL | MaskA);
  Message(110ms, MaskA);  // layer 1 ends while X is down: X up first
  const std::vector<TTimed> released = {{100ms, Down(KeyX)}, {110ms, Up(KeyX)}, {110ms, Down(KeyA)}};
  EXPECT_EQ(Seen, released);
}

TEST_F(UpdateCycleTurbo, ReleaseAllLetsGoOfARepeatThatIsDown) {
  using namespace std::chrono_literals;
  Bindings.SetTurbo(GamePadControl("A"), 0, 10);
  Message(0ms, MaskA);
  Cycle.ReleaseAll();
  EXPECT_EQ(Service->Sent.back(), TEvents{Up(KeyA)});
  EXPECT_FALSE(Cycle.NextTurboTick());
  Message(10ms, MaskA);
  EXPECT_EQ(Service->Sent.back(), TEvents{}) << "held through ReleaseAll: waits to be let go";
}

TEST_F(UpdateCycleTurbo, ARemovedRegionStopsRepeating) {
  using namespace std::chrono_literals;
  TScreenRegions regions(Bindings);
  Cycle.Regions = &regions;
  TScreenRegion& region = regions.AddRegion(KeyM, "", {0, 0, 100, 100}, true);
  Bindings.SetTurbo(region.Control, 0, 10);
  Set.GamePad->tpTouch = true;
  Set.GamePad->tpX = 20;
  Set.GamePad->tpY = 20;
  Message(0ms, 0);
  regions.RemoveRegion(&region);
  Message(10ms, 0);
  const std::vector<TTimed> expected = {{0ms, Down(KeyM)}, {10ms, Up(KeyM)}};
  EXPECT_EQ(Seen, expected);
  EXPECT_FALSE(Cycle.NextTurboTick());
}

// Delivers what a pass sends only when the test lets it, so a pass can be held open.
class TGatedService : public TQueuedInputSimulation {
 public:
  std::mutex Lock;
  std::condition_variable Changed;
  bool Gate = false;   // a pass waits in SendQueue while set
  bool Waiting = false;
  std::vector<TEvents> Sent;

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    std::unique_lock<std::mutex> guard(Lock);
    Waiting = true;
    Changed.notify_all();
    Changed.wait(guard, [&] { return !Gate; });
    Waiting = false;
    Sent.push_back(events);
  }
};

TEST(UpdateCycleTurboTimer, NeverRunsDuringAPass) {
  TControllerSet set;
  TControlBindings bindings;
  BindStartUpControls(bindings, set);
  TNullUpdateView view;
  TPlatformServices services;
  auto service = std::make_shared<TGatedService>();
  services.AddPlatformService(IID_IFMXInputSimulationService, service);
  TUpdateCycle cycle(set, bindings, view, services);
  cycle.SetPointerSmoothing(false);
  cycle.TurboThread = false;
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  cycle.Clock = [&] { return start; };
  bindings.SetTurbo(set.GamePad->Controls[15].get(), 0, 10);  // A
  set.GamePad->SetButtons(MaskA);
  cycle.Run();  // A down, the release due at 50 ms
  const auto due = cycle.NextTurboTick();
  ASSERT_TRUE(due);

  service->Gate = true;
  std::thread pass([&] { cycle.Run(); });
  {
    std::unique_lock<std::mutex> guard(service->Lock);
    service->Changed.wait(guard, [&] { return service->Waiting; });  // the pass is in SendQueue
  }
  std::atomic<bool> ran{false};
  std::thread timer([&] {
    cycle.RunTurbo(*due);
    ran = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran) << "the timer ran while the pass was open";
  {
    std::lock_guard<std::mutex> guard(service->Lock);
    service->Gate = false;
  }
  service->Changed.notify_all();
  pass.join();
  timer.join();
  EXPECT_TRUE(ran);
  ASSERT_EQ(service->Sent.size(), 3u);
  EXPECT_EQ(service->Sent[1], TEvents{}) << "the held pass: the timer has A";
  EXPECT_EQ(service->Sent[2], TEvents{Up(KeyA)}) << "the timer's release, after the pass";
}

// The real timer thread on the real clock.
class TLockedEvents : public TQueuedInputSimulation {
 public:
  size_t Count() {
    std::lock_guard<std::mutex> guard(Lock);
    return Events;
  }

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    std::lock_guard<std::mutex> guard(Lock);
    Events += events.size();
  }

 private:
  std::mutex Lock;
  size_t Events = 0;
};

TEST(UpdateCycleTurboTimer, RepeatsOnItsThreadAndSleepsWhileNothingRepeats) {
  TControllerSet set;
  TControlBindings bindings;
  BindStartUpControls(bindings, set);
  TNullUpdateView view;
  TPlatformServices services;
  auto service = std::make_shared<TLockedEvents>();
  services.AddPlatformService(IID_IFMXInputSimulationService, service);
  TUpdateCycle cycle(set, bindings, view, services);
  cycle.SetPointerSmoothing(false);
  TGameControl* a = set.GamePad->Controls[15].get();
  ASSERT_EQ(a->Name, "A");

  // Held without turbo: no timer at all.
  set.GamePad->SetButtons(MaskA);
  cycle.Run();
  set.GamePad->SetButtons(0);
  cycle.Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(cycle.TurboWakeups(), 0u);

  bindings.SetTurbo(a, 0, 30);
  set.GamePad->SetButtons(MaskA);
  const size_t before = service->Count();
  cycle.Run();  // the press; the timer does the rest
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const size_t repeated = service->Count() - before;
  EXPECT_GE(repeated, 4u) << "30 a second for 200 ms is 12 toggles; a loaded machine may give fewer";
  EXPECT_GT(cycle.TurboWakeups(), 0u);

  set.GamePad->SetButtons(0);
  cycle.Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint64_t asleep = cycle.TurboWakeups();
  const size_t sent = service->Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(cycle.TurboWakeups(), asleep) << "woke up with nothing to repeat";
  EXPECT_EQ(service->Count(), sent);
  // Passes that hold nothing that repeats do not wake it either.
  for (int i = 0; i < 5; ++i) cycle.Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(cycle.TurboWakeups(), asleep);
}

// --- Profile actions

class UpdateCycleProfiles : public UpdateCycleLayers {
 protected:
  void SetUp() override {
    UpdateCycleLayers::SetUp();
    Cycle.OnProfileAction = [this](const TProfileAction& action) { Fired.push_back(action); };
    Bindings.SetAssignment(GamePadControl("Minus"), codes::NextProfile);
    Bindings.SetAssignment(GamePadControl("Plus"), codes::Profile(3));
    Bindings.SetLayerCode(GamePadControl("B"), 1, codes::Profile(16));
    Remote = Set.Remotes[0].get();
    for (const auto& c : Remote->Controls)
      if (c->Name == "A") RemoteA = c.get();
    Bindings.SetAssignment(RemoteA, codes::PreviousProfile);
  }
  TEvents PassWith(uint32_t pad, uint32_t remote = 0) {
    Remote->SetButtons(remote);
    return UpdateCycleLayers::PassWith(pad);
  }
  std::vector<TProfileAction> Take() {
    std::vector<TProfileAction> fired;
    fired.swap(Fired);
    return fired;
  }
  static constexpr uint32_t MaskMinus = 0x0004, MaskPlus = 0x0008, RemoteMaskA = 0x0800;
  TWiiRemote* Remote = nullptr;
  TGameControl* RemoteA = nullptr;
  std::vector<TProfileAction> Fired;
};

TEST_F(UpdateCycleProfiles, FireOncePerPressFromAnyController) {
  using TKind = TProfileAction::TKind;
  const TProfileAction next{TKind::Next, 0}, previous{TKind::Previous, 0};
  struct TStep {
    uint32_t Pad, Remote;
    std::vector<TProfileAction> Fired;
  };
  const TStep steps[] = {
      {MaskMinus, 0, {next}},
      {MaskMinus, 0, {}},  // held
      {0, 0, {}},          // let go
      {MaskMinus, 0, {next}},
      {MaskMinus, RemoteMaskA, {previous}},  // the Wii Remote's, while the GamePad's is held
      {0, RemoteMaskA, {}},
      {0, 0, {}},
      {MaskPlus, 0, {{TKind::Select, 3}}},
      {0, 0, {}},
      {MaskZL | MaskB, 0, {}},  // B is read in the layer of the message before: the B key
      {MaskZL, 0, {}},
      {MaskZL | MaskB, 0, {{TKind::Select, 16}}},
      {0, 0, {}},
  };
  int i = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(i++);
    PassWith(s.Pad, s.Remote);
    EXPECT_EQ(Take(), s.Fired);
  }
  // Two in one message: both, in walk order.
  PassWith(MaskMinus, RemoteMaskA);
  std::vector<TProfileAction> both = Take();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE((both == std::vector<TProfileAction>{next, previous}) || (both == std::vector<TProfileAction>{previous, next}));
  EXPECT_EQ(PassWith(0), TEvents{}) << "profile codes send nothing";
}

TEST_F(UpdateCycleProfiles, ASwitchThatReleasesEverythingDoesNotFireAgainWhileHeld) {
  // The core's answer to a press: let go of everything, then the next profile's bindings, which
  // have "Next profile" on the same control.
  Cycle.OnProfileAction = [this](const TProfileAction& action) {
    Fired.push_back(action);
    Cycle.ReleaseAll();  // takes the pass's lock: the pass is over
    Bindings.SetAssignment(GamePadControl("Minus"), codes::NextProfile);
    Bindings.SetAssignment(GamePadControl("A"), KeyB);
  };
  // What the last pass sent, and what the handler's ReleaseAll sent after it.
  auto lastTwo = [&] { return std::vector<TEvents>(Service->Sent.end() - 2, Service->Sent.end()); };
  EXPECT_EQ(PassWith(MaskA), TEvents{Down(KeyA)});
  PassWith(MaskA | MaskMinus);
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(lastTwo(), (std::vector<TEvents>{{Down(KeyA)}, {Up(KeyA)}}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PassWith(MaskA | MaskMinus), TEvents{});
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(PassWith(0), TEvents{}) << "nothing was pressed, nothing to let go";
  PassWith(MaskA | MaskMinus);
  EXPECT_EQ(Take().size(), 1u);
  EXPECT_EQ(lastTwo(), (std::vector<TEvents>{{Down(KeyB)}, {Up(KeyB)}}));
}

TEST_F(UpdateCycleProfiles, APassThatFailsStillReportsItsPresses) {
  TVJoy absent(nullptr);
  Cycle.VJoy = &absent;
  Bindings.SetAssignment(GamePadControl("A"), 0x1003);
  EXPECT_THROW(PassWith(MaskA | MaskMinus), std::runtime_error);
  EXPECT_EQ(Take(), (std::vector<TProfileAction>{{TProfileAction::TKind::Next, 0}}));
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
  THTTPParser parser(true, [&] { cycle->Run(); }, queue);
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
