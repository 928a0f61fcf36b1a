#pragma once
// Which layer is active. A layer is on while a control holding it is held, or from the press that
// toggles it on to the press that toggles it off. When several are on, the one switched on last
// wins (a new hold of a layer that is already on brings it to the front); when that one goes off,
// the one before it is back. None on: the base (0).

#include <array>
#include <cstdint>

#include "mapping/assignment_code.h"

namespace kestrova {

class TLayerState {
 public:
  // layer 1..4; other numbers are ignored.
  void Hold(int layer);
  // One hold of the layer ends (its control was let go).
  void LetGo(int layer);
  void Toggle(int layer);
  // Everything off.
  void Reset();
  // 0 for the base, else 1..4.
  int Active() const;

 private:
  static bool Valid(int layer) { return layer >= 1 && layer <= codes::LayerCount; }
  std::array<uint16_t, codes::LayerCount> Holds{};
  std::array<bool, codes::LayerCount> Toggled{};
  std::array<uint32_t, codes::LayerCount> SwitchedOn{};  // when it last came to the front
  uint32_t Clock = 0;
};

}  // namespace kestrova
