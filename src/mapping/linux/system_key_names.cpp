#include "mapping/key_names.h"

namespace kestrova {

// Linux has no US-English names of Windows scan codes to ask for; the built-in table is them.
std::shared_ptr<const IKeyNames> CreateSystemKeyNames() { return nullptr; }

}  // namespace kestrova
