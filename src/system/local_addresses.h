#pragma once
// The machine's own interface addresses, for the lines that tell the user what to enter on the
// console.

#include <string>
#include <vector>

namespace kestrova {

struct TLocalAddress {
  std::string Address;    // an IPv4 or IPv6 literal
  std::string Interface;  // the interface's name as the system shows it
  // The interface carries the default route: the way out to the home network's router.
  bool DefaultRoute = false;
  // A bridge, tunnel or container/virtual machine network rather than a network card; consoles
  // are rarely on those.
  bool Virtual = false;
};

// Every IPv4 and IPv6 address of the machine's interfaces, in the order the system reports them.
std::vector<TLocalAddress> LocalAddresses();

}  // namespace kestrova
