// Gyro aiming and the trackpad, from GamePad reports as the page sends them, through the parser's
// reader and the update cycle, on a clock of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "intake/input_message_reader.h"
#include "mapping/update_cycle.h"
#include "mapping/startup_bindings.h"
#include "recording_output.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using TEvents = std::vector<TInputEvent>;

// One turn a second is 1.0 in the page's units.
constexpr float Turns(float degreesPerSecond) { return degreesPerSecond / 360.0f; }

struct TTouch {
  bool Down = false;
  int X = 0, Y = 0;
  int Validity = 0;
};

class GamePadMotion : public testing::Test {
 protected:
  void SetUp() override {
    BindStartUpControls(Bindings, Set);
    Service = std::make_shared<TRecordingService>();
    Services.AddPlatformService(IID_IFMXInputSimulationService, Service);
    Cycle.SetPointerSmoothing(false);  // every report's motion in its own pass
    Cycle.Regions = &Regions;
    Cycle.Motion = &Motion;
    Cycle.Clock = [this] { return Now; };
  }

  // One GamePad report, 10 ms after the last, and its pass. Returns what the pass sent.
  TEvents Report(float gyroX, float gyroY, float gyroZ, uint32_t hold = 0, TTouch touch = {}) {
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"wiiUGamePad":{"hold":%u,"tpTouch":%d,"tpValidity":%d,"tpX":%d,"tpY":%d,)"
                  R"("gyroX":%.9g,"gyroY":%.9g,"gyroZ":%.9g}})",
                  hold, touch.Down ? 1 : 0, touch.Validity, touch.X, touch.Y, gyroX, gyroY, gyroZ);
    EXPECT_TRUE(Reader.Apply(text));
    Now += 10ms;
    Cycle.Run();
    return Service->Sent.back();
  }
  TEvents Touch(TTouch touch) { return Report(0, 0, 0, 0, touch); }

  void Configure(void (*change)(TMotionSettings&)) {
    TMotionSettings settings;
    change(settings);
    Motion.Configure(settings);
  }

  // Sums of what a run of passes sent.
  struct TTotals {
    int X = 0, Y = 0, Moves = 0, Downs = 0, Ups = 0;
    void Add(const TEvents& events) {
      for (const TInputEvent& e : events) {
        if (e.Kind == TInputEvent::MouseMove) {
          X += e.X;
          Y += e.Y;
          ++Moves;
        }
        if (e.Kind == TInputEvent::MouseDown && e.Button == 1) ++Downs;
        if (e.Kind == TInputEvent::MouseUp && e.Button == 1) ++Ups;
      }
    }
  };

  TControllerSet Set;
  TControlBindings Bindings;
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  TNullUpdateView View;
  TPlatformServices Services;
  std::shared_ptr<TRecordingService> Service;
  TUpdateCycle Cycle{Set, Bindings, View, Services};
  TInputMessageReader Reader{Set};
  std::chrono::steady_clock::time_point Now{};
};

constexpr uint32_t ZL = 0x0080;  // the GamePad's ZL bit in "hold"

struct TAimCase {
  const char* Name;
  TGyroTurn Turn;
  bool InvertX, InvertY;
  float GyroX, GyroY, GyroZ;  // degrees a second
  int ExpectedX, ExpectedY;   // pixels over one second (100 reports) at 20 px per degree
};

TEST_F(GamePadMotion, ASteadyTurnMovesThePointerInProportionToTheAngle) {
  const TAimCase cases[] = {
      {"turn right, yaw", TGyroTurn::Yaw, false, false, 0, -30, 0, 600, 0},
      {"turn left slower", TGyroTurn::Yaw, false, false, 0, 15, 0, -300, 0},
      {"top edge toward the player aims up", TGyroTurn::Yaw, false, false, 10, 0, 0, 0, -200},
      {"inverted pitch", TGyroTurn::Yaw, false, true, 10, 0, 0, 0, 200},
      {"inverted yaw", TGyroTurn::Yaw, true, false, 0, -30, 0, -600, 0},
      {"roll steers, yaw is ignored", TGyroTurn::Roll, false, false, 0, 40, -30, 600, 0},
      {"diagonal", TGyroTurn::Yaw, false, false, -5, -5, 0, 100, 100},
  };
  for (const TAimCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMotionSettings settings;
    settings.GyroTarget = TGyroTarget::Pointer;
    settings.Turn = c.Turn;
    settings.InvertX = c.InvertX;
    settings.InvertY = c.InvertY;
    Motion.Configure(settings);
    Report(0, 0, 0);  // the report before the turn starts
    TTotals total;
    std::vector<int> perReport;
    for (int i = 0; i < 100; ++i) {
      TTotals one;
      one.Add(Report(Turns(c.GyroX), Turns(c.GyroY), Turns(c.GyroZ)));
      perReport.push_back(one.X + one.Y);
      total.X += one.X;
      total.Y += one.Y;
    }
    EXPECT_EQ(total.X, c.ExpectedX);
    EXPECT_EQ(total.Y, c.ExpectedY);
    // Steady: every report moves the same (the fraction carried never adds more than a pixel).
    const auto [low, high] = std::minmax_element(perReport.begin() + 1, perReport.end());
    EXPECT_LE(*high - *low, 1);
    Report(0, 0, 0);
  }
}

TEST_F(GamePadMotion, AStillGamePadWithSensorNoiseDoesNotMove) {
  Configure([](TMotionSettings& s) { s.GyroTarget = TGyroTarget::Pointer; });
  TTotals total;
  // About a degree a second of noise around zero on every axis, below the 1.5 dead band.
  const float noise[] = {0.0021f, -0.0017f, 0.0009f, -0.0024f, 0.0013f, 0.0f, -0.0008f};
  for (int i = 0; i < 300; ++i)
    total.Add(Report(noise[i % 7] / 1.5f, noise[(i + 3) % 7] / 1.5f, noise[(i + 5) % 7]));
  EXPECT_EQ(total.Moves, 0);
  // Just over the band moves.
  for (int i = 0; i < 100; ++i) total.Add(Report(0, Turns(-2), 0));
  EXPECT_EQ(total.X, 2 * 20);
}

TEST_F(GamePadMotion, HoldToAimStopsWhenTheControlIsLetGoAndTheControlKeepsItsKey) {
  Configure([](TMotionSettings& s) {
    s.GyroTarget = TGyroTarget::Pointer;
    s.Activation = TGyroActivation::WhileHeld;
    s.ActivationControl = "ZL";
  });
  TTotals before, held, after;
  for (int i = 0; i < 20; ++i) before.Add(Report(0, Turns(-30), 0));
  bool keyDown = false;
  for (int i = 0; i < 50; ++i) {
    const TEvents events = Report(0, Turns(-30), 0, ZL);
    held.Add(events);
    for (const TInputEvent& e : events) keyDown = keyDown || (e.Kind == TInputEvent::KeyDown && e.Code == 0x00320000);
  }
  for (int i = 0; i < 20; ++i) after.Add(Report(0, Turns(-30), 0));
  EXPECT_EQ(before.Moves, 0);
  EXPECT_EQ(held.X, 300);  // half a second at 30 degrees a second, 20 px a degree
  EXPECT_EQ(after.Moves, 0);
  EXPECT_TRUE(keyDown);  // ZL is still the M key
}

TEST_F(GamePadMotion, AToggleControlSwitchesAimingOnAndOff) {
  Configure([](TMotionSettings& s) {
    s.GyroTarget = TGyroTarget::Pointer;
    s.Activation = TGyroActivation::Toggle;
    s.ActivationControl = "ZL";
  });
  auto run = [&](int reports, uint32_t hold) {
    TTotals total;
    for (int i = 0; i < reports; ++i) total.Add(Report(0, Turns(-30), 0, hold));
    return total.X;
  };
  EXPECT_EQ(run(10, 0), 0);
  EXPECT_GT(run(3, ZL), 0);   // pressed: on, and stays on while held
  EXPECT_EQ(run(10, 0), 60);  // let go: still on
  EXPECT_EQ(run(1, ZL), 0);   // pressed again: off
  EXPECT_EQ(run(10, 0), 0);
}

TEST_F(GamePadMotion, PassesForOtherControllersAddNoGyroMotion) {
  Configure([](TMotionSettings& s) { s.GyroTarget = TGyroTarget::Pointer; });
  TTotals total;
  total.Add(Report(0, Turns(-30), 0));
  total.Add(Report(0, Turns(-30), 0));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Reader.Apply(R"({"wiiRemotes":[{"order":1,"hold":0}]})"));
    Cycle.Run();
    total.Add(Service->Sent.back());
  }
  EXPECT_EQ(total.X, 12);
}

TEST_F(GamePadMotion, StickTargetsDeflectThePadsRightStickAndCentreWhenAimingStops) {
  TLoggedPads pads(Cycle);
  auto xboxStick = [&](int axis) { return pads.Xbox.State().Sticks[2 + axis]; };  // the right stick
  const TDualShockController& ds4 = pads.DualShock;

  Configure([](TMotionSettings& s) {
    s.GyroTarget = TGyroTarget::XboxRightStick;
    s.Activation = TGyroActivation::WhileHeld;
  });
  Report(Turns(25), Turns(-50), 0, ZL);  // right at 50, up at 25 degrees a second
  EXPECT_EQ(xboxStick(0), 16384);        // 0.5 of full
  EXPECT_EQ(xboxStick(1), 8192);         // XInput: up is positive
  Report(Turns(25), Turns(-500), 0, ZL);
  EXPECT_EQ(xboxStick(0), 32767);  // limited to full deflection
  Report(Turns(25), Turns(-50), 0);
  EXPECT_EQ(xboxStick(0), 0);
  EXPECT_EQ(xboxStick(1), 0);

  Configure([](TMotionSettings& s) { s.GyroTarget = TGyroTarget::DualShockRightStick; });
  Report(Turns(25), Turns(-50), 0);
  EXPECT_EQ(ds4.State().Sticks[2], 192);
  EXPECT_EQ(ds4.State().Sticks[3], 96);  // the DualShock 4's Y grows downward
}

struct TTouchCase {
  const char* Name;
  std::vector<TTouch> Reports;  // 10 ms apart
  int Clicks;                   // a down and an up in one pass
  int Downs, Ups;               // all of them
  int X, Y;                     // pointer motion
};

TEST_F(GamePadMotion, TheTouchScreenIsATrackpad) {
  const TTouch up{};
  auto at = [](int x, int y) { return TTouch{true, x, y, 0}; };
  auto hold = [&](int x, int y, int reports) { return std::vector<TTouch>(static_cast<size_t>(reports), at(x, y)); };
  auto concat = [](std::initializer_list<std::vector<TTouch>> parts) {
    std::vector<TTouch> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  std::vector<TTouch> drag;
  for (int i = 0; i <= 10; ++i) drag.push_back(at(400 + 10 * i, 200 - 2 * i));

  const TTouchCase cases[] = {
      {"a short tap clicks once", concat({hold(400, 200, 5), {up, up}}), 1, 1, 1, 0, 0},
      {"a tap that wobbles a little still clicks",
       concat({{at(400, 200), at(403, 201), at(405, 203)}, {up}}), 1, 1, 1, 10, 6},
      {"a long touch without motion does not click", concat({hold(400, 200, 30), {up}}), 0, 0, 0, 0, 0},
      {"a drag moves relative to where it began", concat({drag, {up}}), 0, 0, 0, 200, -40},
      {"tap then drag holds the button while dragging",
       concat({hold(400, 200, 3), {up, up}, drag, {up}}), 1, 2, 2, 200, -40},
      {"a drag that starts long after a tap holds nothing",
       concat({hold(400, 200, 3), std::vector<TTouch>(40, up), drag, {up}}), 1, 1, 1, 200, -40},
      {"two taps are two clicks", concat({hold(400, 200, 3), {up}, hold(400, 200, 3), {up}}), 1, 2, 2, 0, 0},
      {"an edge touch's x waits for the next valid one",
       {at(400, 200), {true, 410, 220, 1}, {true, 420, 240, 1}, at(430, 260), up}, 0, 0, 0, 60, 120},
      // The New 3DS page keeps the last point after a lift and sends it for a new touch until the
      // finger slides.
      {"a touch reported at the last one's point begins at its first new point",
       concat({hold(400, 200, 3), std::vector<TTouch>(40, {false, 400, 200}), hold(400, 200, 3),
               {at(100, 100), at(120, 100), at(140, 100), {false, 140, 100}}}),
       1, 1, 1, 80, 0},
      {"a tap at the last one's point still clicks",
       concat({hold(400, 200, 3), std::vector<TTouch>(40, {false, 400, 200}), hold(400, 200, 3),
               {{false, 400, 200}}}),
       2, 2, 2, 0, 0},
  };
  for (const TTouchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Configure([](TMotionSettings& s) { s.Trackpad = true; });
    Touch({});
    TTotals total;
    int clicks = 0;
    for (const TTouch& t : c.Reports) {
      const TEvents events = Touch(t);
      TTotals one;
      one.Add(events);
      if (one.Downs == 1 && one.Ups == 1) ++clicks;
      // The button goes down before the pass's motion and up after it.
      for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_FALSE(events[i].Kind == TInputEvent::MouseUp && events[i + 1].Kind == TInputEvent::MouseMove);
        EXPECT_FALSE(events[i].Kind == TInputEvent::MouseMove && events[i + 1].Kind == TInputEvent::MouseDown);
      }
      total.Add(events);
    }
    EXPECT_EQ(clicks, c.Clicks);
    EXPECT_EQ(total.Downs, c.Downs);
    EXPECT_EQ(total.Ups, c.Ups);
    EXPECT_EQ(total.X, c.X);
    EXPECT_EQ(total.Y, c.Y);
    Now += 1s;
  }
}

// The New 3DS page and homebrew senders leave tpValidity out: their touches slide and tap.
TEST_F(GamePadMotion, TouchesWithoutValidityAreATrackpadToo) {
  Configure([](TMotionSettings& s) { s.Trackpad = true; });
  auto send = [this](const std::string& touch) {
    EXPECT_TRUE(Reader.Apply(R"({"wiiUGamePad":{"hold":0,)" + touch + "}}"));
    Now += 10ms;
    Cycle.Run();
    return Service->Sent.back();
  };
  TTotals drag;
  for (int i = 0; i <= 10; ++i)
    drag.Add(send(R"("tpTouch":1,"tpX":)" + std::to_string(400 + 10 * i) + R"(,"tpY":)" + std::to_string(200 - 2 * i)));
  drag.Add(send(R"("tpTouch":0)"));
  EXPECT_EQ(drag.X, 200);
  EXPECT_EQ(drag.Y, -40);
  EXPECT_EQ(drag.Downs, 0);

  Now += 1s;
  TTotals tap;
  for (int i = 0; i < 3; ++i) tap.Add(send(R"("tpTouch":1,"tpX":100,"tpY":100)"));
  tap.Add(send(R"("tpTouch":0)"));
  EXPECT_EQ(tap.Downs, 1);
  EXPECT_EQ(tap.Ups, 1);
}

TEST_F(GamePadMotion, EnabledRegionsKeepTheirTouchesAndTheRestIsTrackpad) {
  Configure([](TMotionSettings& s) { s.Trackpad = true; });
  // Preview units: GamePad pixels 0-200 x 0-100 are the region; the key K.
  TScreenRegion& region = Regions.AddRegion(0x00250000, "", {0, 0, 100, 50}, true);
  TTotals inside;
  bool keyDown = false;
  for (int x = 20; x < 120; x += 10) {
    const TEvents events = Touch({true, x, 40});
    inside.Add(events);
    for (const TInputEvent& e : events) keyDown = keyDown || (e.Kind == TInputEvent::KeyDown && e.Code == 0x00250000);
  }
  Touch({});
  EXPECT_TRUE(keyDown);
  EXPECT_EQ(inside.Moves, 0);
  EXPECT_EQ(inside.Downs, 0);

  // A disabled region is trackpad like the rest.
  region.Enabled = false;
  TTotals tap;
  tap.Add(Touch({true, 50, 40}));
  tap.Add(Touch({}));
  EXPECT_EQ(tap.Downs, 1);
  EXPECT_EQ(tap.Ups, 1);

  // A drag that slides into an enabled region ends there, without a click.
  region.Enabled = true;
  Now += 1s;
  TTotals slide;
  for (int x = 400; x >= 100; x -= 50) slide.Add(Touch({true, x, 40}));
  Touch({});
  EXPECT_EQ(slide.X, -2 * 200);  // from 400 to 200, the region's right edge
  EXPECT_EQ(slide.Downs, 0);
}

TEST_F(GamePadMotion, TurningTheTrackpadOffOrEndingLetsGoOfAHeldButton) {
  Configure([](TMotionSettings& s) { s.Trackpad = true; });
  TTotals total;
  total.Add(Touch({true, 400, 200}));
  total.Add(Touch({}));
  total.Add(Touch({true, 400, 200}));  // tap and hold: the button is down
  EXPECT_EQ(total.Downs, 2);
  EXPECT_EQ(total.Ups, 1);
  Configure([](TMotionSettings&) {});
  total.Add(Touch({true, 420, 200}));
  EXPECT_EQ(total.Ups, 2);
  EXPECT_EQ(total.X, 0);

  Configure([](TMotionSettings& s) { s.Trackpad = true; });
  Touch({true, 400, 200});
  Touch({});
  Touch({true, 400, 200});
  Service->Sent.clear();
  Cycle.ReleaseAll();
  TTotals released;
  released.Add(Service->Sent.front());
  EXPECT_EQ(released.Ups, 1);
}

}  // namespace
}  // namespace kestrova
