/*
 * Checks the readiness, state text and advice that DescribeOutputs derives from the facts about
 * the chosen backends. Three sets of facts are run through it: all on uinput, XTest for keys with
 * no pads or joystick, and all on the log. The result is read by position, so its order is part of
 * what is checked.
 */
#include "output/output_status.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// The words a user reads on Linux: uinput is the one thing that can be missing.
TEST(OutputStatusTest, LinuxWordsForEachBackend) {
  // The joystick has an expected ready flag but no expected state text, so a change to its wording
  // does not fail here.
  struct TCase {
    const char* Label;
    TOutputFacts Facts;
    bool KeysReady, PadsReady, JoystickReady;
    const char* KeysState;
    const char* PadsState;
  };
  TOutputFacts uinput{"uinput", "uinput", true, true, VJoyFree, "uinput", true, VIGEM_ERROR_NONE, ""};
  TOutputFacts xtest{"xtest", "none", false, false, VJoyMissing, "none", false, VIGEM_ERROR_NONE, ""};
  TOutputFacts logged{"log", "log", true, true, VJoyFree, "log", true, VIGEM_ERROR_NONE, ""};
  const TCase cases[] = {
      {"uinput", uinput, true, true, true, "ready", "ready"},
      {"no uinput: XTest", xtest, true, false, false, "ready (XTest)", "/dev/uinput cannot be used"},
      {"log", logged, true, true, true, "ready (written to the log)", "ready (written to the log)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::vector<TOutputStatus> outputs = DescribeOutputs(c.Facts);
    // An ASSERT, because the lines below index the first three entries and would read past the end
    // of a shorter list.
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].Kind, TOutputKind::KeyboardMouse);
    EXPECT_EQ(outputs[1].Kind, TOutputKind::Pads);
    EXPECT_EQ(outputs[2].Kind, TOutputKind::Joystick);
    EXPECT_EQ(outputs[0].Ready, c.KeysReady);
    EXPECT_EQ(outputs[0].State, c.KeysState);
    EXPECT_EQ(outputs[1].Ready, c.PadsReady);
    EXPECT_EQ(outputs[1].State, c.PadsState);
    EXPECT_EQ(outputs[2].Ready, c.JoystickReady);
    for (const TOutputStatus& output : outputs) {
      // What to do is told exactly when something is missing.
      EXPECT_EQ(output.Advice.empty(), output.Ready) << output.Output;
      // The advice has to name the device file, so that the user knows what to make usable.
      if (!output.Ready) EXPECT_NE(output.Advice.find("/dev/uinput"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kestrova
