#pragma once
// Ports the system keeps for privileged programs. Linux lets only a program with
// CAP_NET_BIND_SERVICE listen below ip_unprivileged_port_start (1024), which takes the browser
// client's port 80 from a normal user; Windows keeps no such ports.

#include <cstdint>
#include <string>

#include <boost/system/error_code.hpp>

namespace kestrova {

// Whether a listen error means that the port needs a privilege this program lacks.
bool ListenNeedsPrivilege(const boost::system::error_code& reason);

// The line telling that the port needed a privilege and used is listened on instead, with how to
// get wanted back. For refusals ListenNeedsPrivilege accepts.
std::string PrivilegedPortFallbackNote(uint16_t wanted, uint16_t used);

// The line saying why a port that was asked for was refused and what to do. For refusals
// ListenNeedsPrivilege accepts.
std::string PrivilegedPortAdvice();

}  // namespace kestrova
