// Prints the addresses as the system layer reports them, in its order, one per line: address,
// interface, default route (0/1), virtual (0/1), separated by tabs. Tests run it inside a network
// namespace of their own.

#include <iostream>

#include "system/local_addresses.h"

int main() {
  for (const auto& a : kestrova::LocalAddresses())
    std::cout << a.Address << '\t' << a.Interface << '\t' << a.DefaultRoute << '\t' << a.Virtual << '\n';
  return 0;
}
