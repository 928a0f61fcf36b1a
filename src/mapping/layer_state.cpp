/*
 * Each switch-on stamps its layer from a rising counter; of the layers still on, the highest stamp
 * wins.
 */
#include "mapping/layer_state.h"

namespace kestrova {

void TLayerState::Hold(int layer) {
  if (!Valid(layer)) return;
  const size_t at = static_cast<size_t>(layer - 1);
  ++Holds[at];
  SwitchedOn[at] = ++Clock;
}

void TLayerState::LetGo(int layer) {
  if (!Valid(layer)) return;
  uint16_t& holds = Holds[static_cast<size_t>(layer - 1)];
  // An extra release must not wrap the count to 65535.
  if (holds > 0) --holds;
}

void TLayerState::Toggle(int layer) {
  if (!Valid(layer)) return;
  const size_t at = static_cast<size_t>(layer - 1);
  Toggled[at] = !Toggled[at];
  if (Toggled[at]) SwitchedOn[at] = ++Clock;
}

void TLayerState::Reset() { *this = TLayerState{}; }

int TLayerState::Active() const {
  int active = 0;
  uint32_t latest = 0;
  for (size_t at = 0; at < Holds.size(); ++at) {
    // From a reset, holding 2 then 3 gives stamps 1 and 2, so 3 wins; letting go of 3 brings back
    // 2.
    if ((Holds[at] > 0 || Toggled[at]) && SwitchedOn[at] > latest) {
      latest = SwitchedOn[at];
      active = static_cast<int>(at) + 1;
    }
  }
  return active;
}

}  // namespace kestrova
