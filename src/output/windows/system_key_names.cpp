/*
 * Supplies the Windows key names behind the shared IKeyNames interface.
 */
#include "output/key_names.h"
#include "output/windows/win_key_names.h"

namespace kestrova {

std::shared_ptr<const IKeyNames> CreateSystemKeyNames() { return std::make_shared<TWinKeyNames>(); }

}  // namespace kestrova
