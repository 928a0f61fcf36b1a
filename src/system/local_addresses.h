#pragma once
// The machine's own interface addresses, for the lines that tell the user what to enter on the
// console.

#include <string>
#include <vector>

namespace kestrova {

// Every IPv4 and IPv6 address of the machine's interfaces, in the order the system reports them.
std::vector<std::string> LocalAddresses();

}  // namespace kestrova
