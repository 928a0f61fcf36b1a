/*
 * Checks the words shown for the state of the outputs. A table pairs the facts about the drivers
 * with the expected state and a piece of the advice, and one loop runs DescribeOutputs on each
 * row. Two small helpers build the facts, varying one driver while the other stays absent.
 */
#include "output/output_status.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

constexpr uint32_t kBusNotFound = 0xE0000001;
constexpr uint32_t kBusVersionMismatch = 0xE0000008;
constexpr uint32_t kBusAccessFailed = 0xE0000009;

// What a Windows user reads for each state of the two drivers, and where the fix is.
TEST(OutputStatusTest, WindowsWordsForEachDriverState) {
  // State must match in full, while AdviceHas needs only to occur somewhere in the advice.
  struct TCase {
    const char* Label;
    TOutputFacts Facts;
    TOutputKind Kind;
    bool Ready;
    const char* State;
    const char* AdviceHas;
  };
  auto pads = [](std::string backend, bool ready, uint32_t error) {
    TOutputFacts facts{"sendinput", "none", false, false, VJoyMissing, std::move(backend), ready, error, ""};
    // The same text goes with any error, but only the "bus held elsewhere" row expects it in its
    // state. The rows for a missing or old bus driver thus show that those codes get words of
    // their own.
    facts.PadsProblem = error == VIGEM_ERROR_NONE ? "" : "could not reach its driver (error E0000009)";
    return facts;
  };
  // A disabled driver and a missing device 1 both pass VJoyMissing as first; the enabled flag
  // alone tells them apart.
  auto joystick = [](std::string backend, bool enabled, bool ready, int first) {
    return TOutputFacts{"sendinput", std::move(backend), enabled, ready, first, "none", false, VIGEM_ERROR_NONE, ""};
  };
  const TCase cases[] = {
      {"pads ready", pads("library", true, VIGEM_ERROR_NONE), TOutputKind::Pads, true, "ready", ""},
      {"no ViGEmClient.dll", pads("none", false, VIGEM_ERROR_NONE), TOutputKind::Pads, false,
       "client library missing", "ViGEmClient.dll"},
      {"no bus driver", pads("library", false, kBusNotFound), TOutputKind::Pads, false,
       "ViGEmBus driver not installed", "https://github.com/nefarius/ViGEmBus/releases"},
      {"old bus driver", pads("library", false, kBusVersionMismatch), TOutputKind::Pads, false,
       "ViGEmBus driver too old", "https://github.com/nefarius/ViGEmBus/releases"},
      {"bus held elsewhere", pads("library", false, kBusAccessFailed), TOutputKind::Pads, false,
       "the pad could not reach its driver (error E0000009)", "Restart the PC"},
      {"pads logged", pads("log", true, VIGEM_ERROR_NONE), TOutputKind::Pads, true, "ready (written to the log)", ""},
      {"vJoy ready", joystick("library", true, true, VJoyFree), TOutputKind::Joystick, true, "ready", ""},
      {"no vJoy", joystick("none", false, false, VJoyMissing), TOutputKind::Joystick, false, "not installed",
       "https://sourceforge.net/projects/vjoystick/"},
      {"vJoy disabled", joystick("library", false, false, VJoyMissing), TOutputKind::Joystick, false,
       "driver not enabled", "Configure vJoy"},
      {"device 1 missing", joystick("library", true, false, VJoyMissing), TOutputKind::Joystick, false,
       "device 1 not enabled", "Enable device 1"},
      {"every device taken", joystick("library", true, false, VJoyBusy), TOutputKind::Joystick, false,
       "every device in use", "other program"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::vector<TOutputStatus> outputs = DescribeOutputs(c.Facts);
    // An assert, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(outputs.size(), 3u);
    // Both helpers pass "sendinput", so the first entry is ready whatever the two drivers do.
    EXPECT_TRUE(outputs[0].Ready);
    EXPECT_EQ(outputs[0].State, "ready");
    // The order is fixed: pads come second and the joystick third.
    const TOutputStatus& output = outputs[c.Kind == TOutputKind::Pads ? 1 : 2];
    EXPECT_EQ(output.Kind, c.Kind);
    EXPECT_EQ(output.Ready, c.Ready);
    EXPECT_EQ(output.State, c.State);
    // Advice is present exactly when the output is not ready.
    EXPECT_EQ(output.Advice.empty(), c.Ready);
    // An empty AdviceHas is found at position 0 even in an empty string, so ready rows pass here
    // and rely on the check above.
    EXPECT_NE(output.Advice.find(c.AdviceHas), std::string::npos) << output.Advice;
  }
}

}  // namespace
}  // namespace kestrova
