/*
 * Plays short step scripts against the layer state and compares the active layer after every step,
 * so the states in between are pinned as well as the last one; 0 stands for no layer on.
 */
#include "mapping/layer_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// A script of steps, each with the layer in effect after it: "h2" holds layer 2, "g2" lets a
// hold of it go, "t2" toggles it, "r" resets.
struct TCase {
  const char* Label;
  std::vector<std::pair<const char*, int>> Steps;
};

TEST(LayerState, TheLayerSwitchedOnLastWinsAndTheOneBeforeItComesBack) {
  // Holds are counted per layer and kept apart from its toggle: after h1, h2, h1 layer 1 needs two
  // g1 steps before 2 shows again. A let-go without a hold, as g2 after the reset, must change
  // nothing.
  const TCase cases[] = {
      {"nothing on", {{"g1", 0}}},
      {"hold", {{"h1", 1}, {"g1", 0}}},
      {"toggle", {{"t3", 3}, {"t3", 0}}},
      {"two holds, the later wins", {{"h1", 1}, {"h2", 2}, {"g2", 1}, {"g1", 0}}},
      {"two holds let go in order", {{"h1", 1}, {"h2", 2}, {"g1", 2}, {"g2", 0}}},
      {"a hold over a toggle", {{"t1", 1}, {"h2", 2}, {"g2", 1}, {"t1", 0}}},
      {"a toggle over a hold", {{"h1", 1}, {"t2", 2}, {"g1", 2}, {"t2", 0}}},
      {"toggled off while held stays", {{"h1", 1}, {"t1", 1}, {"t1", 1}, {"g1", 0}}},
      {"a second hold of a layer on behind brings it to the front",
       {{"h1", 1}, {"h2", 2}, {"h1", 1}, {"g1", 1}, {"g1", 2}}},
      {"two controls holding one layer", {{"h4", 4}, {"h4", 4}, {"g4", 4}, {"g4", 0}}},
      {"toggling one off shows the next", {{"t1", 1}, {"t2", 2}, {"t3", 3}, {"t2", 3}, {"t3", 1}}},
      {"reset", {{"t1", 1}, {"h2", 2}, {"r", 0}, {"g2", 0}, {"h3", 3}}},
      {"other numbers are ignored", {{"h5", 0}, {"t0", 0}, {"h1", 1}, {"g9", 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // A new state for each case, so no hold or toggle carries over into the next script.
    TLayerState state;
    for (const auto& [step, expected] : c.Steps) {
      const std::string s = step;
      // Reads one digit only, so layers in a script stay within 0 to 9; "r" has none and its 0
      // goes unused.
      const int layer = s.size() > 1 ? s[1] - '0' : 0;
      switch (s[0]) {
        case 'h': state.Hold(layer); break;
        case 'g': state.LetGo(layer); break;
        case 't': state.Toggle(layer); break;
        case 'r': state.Reset(); break;
      }
      EXPECT_EQ(state.Active(), expected) << "after " << s;
    }
  }
}

}  // namespace
}  // namespace kestrova
