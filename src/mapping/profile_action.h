#pragma once
// What a profile code asks of the program when its control is pressed. The update pass only
// reports it (TUpdateCycle::OnProfileAction); switching is the program core's, which knows the
// profiles.

#include <cstdint>

namespace kestrova {

struct TProfileAction {
  enum class TKind : uint8_t {
    Next,      // the profile after the active one in the list
    Previous,  // the one before it
    Select,    // the profile at Position in the list
  };
  TKind Kind = TKind::Next;
  int Position = 0;  // Select: 1..16

  friend bool operator==(const TProfileAction&, const TProfileAction&) = default;
};

}  // namespace kestrova
