/*
 * Checks how the state of the output devices is gathered into facts and how one status entry
 * becomes a line of text. GatherOutputFacts takes the backend names together with the live
 * joystick and pad objects and asks those objects what is ready. The log backends serve as working
 * devices, and objects built on null APIs as absent ones.
 */
#include "output/output_status.h"

#include <gtest/gtest.h>

#include <memory>

#include "captured_log.h"
#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

TEST(OutputStatusTest, FactsComeFromTheDevicesAsMade) {
  TCapturedLog captured;
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(captured.Log));
  auto pads = std::make_shared<TLogViGEmApi>(captured.Log);
  TXboxController xbox(pads);
  // Neither device has been plugged in, so readiness here means that the backend can be used, not
  // that a device is present.
  TOutputFacts facts = GatherOutputFacts("log", "log", &vjoy, "log", &xbox, "");
  EXPECT_TRUE(facts.JoystickEnabled);
  EXPECT_TRUE(facts.JoystickReady);
  EXPECT_EQ(facts.JoystickFirstDevice, VJoyFree);
  EXPECT_TRUE(facts.PadsReady);
  EXPECT_EQ(facts.PadsConnectError, VIGEM_ERROR_NONE);

  // No library at all: nothing is ready, and the factory's reason is kept.
  TVJoy none(nullptr);
  TXboxController absent(nullptr);
  facts = GatherOutputFacts("sendinput", "none", &none, "none", &absent, "needs its client library");
  EXPECT_FALSE(facts.JoystickEnabled);
  EXPECT_FALSE(facts.JoystickReady);
  EXPECT_FALSE(facts.PadsReady);
  EXPECT_EQ(facts.PadsProblem, "needs its client library");
}

TEST(OutputStatusTest, OneLineReadsAsASentence) {
  // The advice follows the state after a full stop and a space; with no advice, as below, the line
  // ends without a full stop.
  EXPECT_EQ(OutputStatusLine({TOutputKind::Pads, "Virtual pads", false, "driver not installed", "Install it"}),
            "Virtual pads: driver not installed. Install it");
  EXPECT_EQ(OutputStatusLine({TOutputKind::KeyboardMouse, "Keyboard and mouse", true, "ready", ""}),
            "Keyboard and mouse: ready");
}

}  // namespace
}  // namespace kestrova
