/*
 * Checks how a stick position becomes up to two pressed directions out of four.
 * EvaluateStickDirections compares the magnitude with the dead zone, then picks a zone from the
 * angle, where single directions alternate with narrower diagonal zones that press two neighbours.
 * It stores the components as values whether or not anything is pressed. The last two tests go
 * through real controllers, to check which stick setter feeds which controls and how the
 * controller's own dead zone is applied.
 */
#include "controllers/stick_directions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "controllers/gamecube_controller.h"
#include "controllers/wiiu_gamepad.h"

namespace kestrova {
namespace {

// The four outputs of one evaluation. They keep their state between calls, so a test that needs a
// clean start makes a new object.
struct Directions {
  TGameControlAxisEmulatedButton Left, Right, Down, Up;
  void Evaluate(float x, float y, float deadZone) { EvaluateStickDirections(x, y, deadZone, &Left, &Right, &Down, &Up); }
};

struct SectorCase {
  float X, Y, DeadZone;
  bool Left, Right, Down, Up;
};

// Covers the magnitude rule and the angle rule together. For (0.5, 0.8) the angle from up is
// atan(0.5 / 0.8), about 32 degrees, past the 30 degree edge, so Right joins Up; (0.4, 0.8) gives
// 26.6 and stays Up alone.
TEST(StickDirections, SectorsAndDeadZone) {
  const SectorCase cases[] = {
      {0.05f, 0.05f, 0.1f, false, false, false, false},  // magnitude 0.0707 inside the dead zone
      {0.1f, 0.0f, 0.1f, false, true, false, false},     // magnitude equal to the dead zone counts
      {1.0f, 1.0f, 0.1f, false, true, false, true},      // 45 degrees
      {0.0f, -1.0f, 0.1f, false, false, true, false},
      {-1.0f, 0.0f, 0.1f, true, false, false, false},
      {0.5f, 0.8f, 0.1f, false, true, false, true},      // 32.0 degrees
      {0.4f, 0.8f, 0.1f, false, false, false, true},     // 26.6 degrees
      {2.0f, 0.0f, 0.1f, false, true, false, false},     // clamped for the angle
      {0.0f, 0.0f, 0.0f, false, false, false, true},     // dead zone 0: centre is 0 degrees, up
      {1.0f, -1.0f, 0.1f, false, true, true, false},     // 135 degrees
      {-1.0f, -1.0f, 0.1f, true, false, true, false},    // 225 degrees
      {-1.0f, 1.0f, 0.1f, true, false, false, true},     // 315 degrees
      {-0.3f, -0.9f, 0.1f, false, false, true, false},   // 198 degrees: down only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.X << ", " << c.Y << ") dz " << c.DeadZone);
    Directions d;
    d.Evaluate(c.X, c.Y, c.DeadZone);
    EXPECT_EQ(d.Left.Pressed, c.Left);
    EXPECT_EQ(d.Right.Pressed, c.Right);
    EXPECT_EQ(d.Down.Pressed, c.Down);
    EXPECT_EQ(d.Up.Pressed, c.Up);
  }
}

// Values are neither clamped nor gated by the dead zone: (0.05, 0.05) presses nothing yet is
// stored, and 2.0 stays 2.0. Left keeps the negative sign, and the opposite side is reset, so
// Right falls from 2.0 to 0 in the last step.
TEST(StickDirections, ValuesAreRawComponents) {
  Directions d;
  d.Evaluate(0.05f, 0.05f, 0.1f);
  EXPECT_FLOAT_EQ(d.Right.Value, 0.05f);
  EXPECT_FLOAT_EQ(d.Up.Value, 0.05f);

  d.Evaluate(2.0f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.Right.Value, 2.0f);
  EXPECT_FLOAT_EQ(d.Up.Value, 0.0f);

  d.Evaluate(-0.3f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.Left.Value, -0.3f);
  EXPECT_FLOAT_EQ(d.Right.Value, 0.0f);
  EXPECT_FALSE(d.Right.Pressed);
}

TEST(StickDirections, ZoneBoundariesBelongToTheNextZone) {
  // Angle a is measured from +Y towards +X; each lower bound belongs to its zone.
  struct BoundaryCase {
    double Degrees;
    bool Left, Right, Down, Up;
  };
  // The samples stand 0.1 degree off an edge, far more than float rounding can shift them, so each
  // falls clearly inside its zone.
  const BoundaryCase cases[] = {
      {29.9, false, false, false, true},  {30.1, false, true, false, true},  {59.9, false, true, false, true},
      {60.1, false, true, false, false},  {119.9, false, true, false, false}, {120.1, false, true, true, false},
      {150.1, false, false, true, false}, {210.1, true, false, true, false}, {240.1, true, false, false, false},
      {300.1, true, false, false, true},  {330.1, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Degrees);
    // Sine goes to X and cosine to Y because 0 degrees is up: 90 degrees gives (1, 0), which is
    // right. The magnitude is 1, well clear of the dead zone.
    const double r = c.Degrees * M_PI / 180.0;
    Directions d;
    d.Evaluate(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)), 0.1f);
    EXPECT_EQ(d.Left.Pressed, c.Left);
    EXPECT_EQ(d.Right.Pressed, c.Right);
    EXPECT_EQ(d.Down.Pressed, c.Down);
    EXPECT_EQ(d.Up.Pressed, c.Up);
  }
}

// All four controls must be checked before the first write. The unsuitable one is passed third, so
// an evaluation that wrote as it went would already have pressed Left and cleared Right.
TEST(StickDirections, WrongControlRaisesAndChangesNothing) {
  Directions d;
  d.Right.Value = 0.7f;
  d.Right.Pressed = true;
  TGameControlButton plain;
  try {
    EvaluateStickDirections(-1.0f, 0.0f, 0.1f, &d.Left, &d.Right, &plain, &d.Up);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Emulated button should never be nullptr!");
  }
  EXPECT_FLOAT_EQ(d.Right.Value, 0.7f);
  EXPECT_TRUE(d.Right.Pressed);
  EXPECT_FALSE(d.Left.Pressed);
}

// SetControlStick drives the CStick controls and SetCStick the CtrlStick ones. Raw positions are
// scaled by 127, so -127 becomes -1.0 and (127, 127) lands on the 45 degree diagonal.
TEST(StickDirections, GameCubeSticksArePairedCrosswise) {
  TGameCubeController pad;
  pad.SetDeadZone(0.1f);
  // The explicit reference return type matters: plain auto would return a copy of the control.
  auto control = [&](const char* name) -> TGameControlAxisEmulatedButton& {
    for (auto& c : pad.Controls)
      if (c->Name == name) return *c->AsAxisButton();
    // A misspelt name ends the test with that name as the message.
    throw std::logic_error(name);
  };
  pad.SetControlStick(-127, 0);
  EXPECT_TRUE(control("CStickLeft").Pressed);
  EXPECT_FLOAT_EQ(control("CStickLeft").Value, -1.0f);
  EXPECT_FALSE(control("CtrlStickLeft").Pressed);

  pad.SetControlStick(127, 127);
  EXPECT_TRUE(control("CStickUp").Pressed);
  EXPECT_TRUE(control("CStickRight").Pressed);

  pad.SetCStick(0, 127);
  EXPECT_TRUE(control("CtrlStickUp").Pressed);
}

TEST(StickDirections, DeadZoneIsPerControllerAndStartsAtOneThousandth) {
  TWiiUGamePad pad;
  EXPECT_FLOAT_EQ(pad.DeadZone(), 0.001f);
  pad.SetLeftStick(0.0005f, 0.0f);  // inside 0.001
  // Index 25 is LStickRight in the GamePad's control order.
  EXPECT_FALSE(pad.GetControl(25)->AsButton()->Pressed);
  pad.SetDeadZone(0.0f);
  pad.SetLeftStick(0.0005f, 0.0f);
  EXPECT_TRUE(pad.GetControl(25)->AsButton()->Pressed);
}

}  // namespace
}  // namespace kestrova
