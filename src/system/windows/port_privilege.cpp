#include "system/port_privilege.h"

namespace kestrova {

// Any user may listen on any free port here; an access error means something else (a port that
// Windows reserved, a socket that holds it exclusively) and is told as it is.
bool ListenNeedsPrivilege(const boost::system::error_code&) { return false; }

std::string PrivilegedPortFallbackNote(uint16_t, uint16_t) { return {}; }

std::string PrivilegedPortAdvice() { return {}; }

}  // namespace kestrova
