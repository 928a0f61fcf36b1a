#pragma once
// Key names for keyboard assignment codes. The names are those Windows gives for the English (United
// States) layout whatever the user's layout, so a mapping reads the same on every machine.

#include <memory>
#include <string>

#include "mapping/assignment_code.h"

namespace kestrova {

class IKeyNames {
 public:
  virtual ~IKeyNames() = default;
  // code: a key-data word (scan code in bits 16-23, bit 24 extended, bit 25 "left or right").
  // Returns the empty text when the key has no name.
  virtual std::string KeyName(AssignmentCode code) const = 0;
};

// The source AssignmentName(code) asks; the built-in US-English table until SetKeyNames is called
// (the Windows build installs the system's names at start-up).
const IKeyNames& CurrentKeyNames();
// null restores the built-in table. Main thread only, like every name lookup.
void SetKeyNames(std::shared_ptr<const IKeyNames> names);

// The system's own names, which the program installs at start: Windows asks the system in the US
// layout; null on Linux, where the built-in table is the one the system would give.
std::shared_ptr<const IKeyNames> CreateSystemKeyNames();

}  // namespace kestrova
