/*
 * Supplies the system's key names through TWinKeyNames, as a shared read-only object.
 */
#include "mapping/key_names.h"
#include "mapping/windows/win_key_names.h"

namespace kestrova {

std::shared_ptr<const IKeyNames> CreateSystemKeyNames() { return std::make_shared<TWinKeyNames>(); }

}  // namespace kestrova
