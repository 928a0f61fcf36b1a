#pragma once
// The address list of the settings page: what the user enters on the console to reach this PC.

#include <functional>
#include <string>
#include <vector>

namespace kestrova {

struct TLocalAddress {
  std::string Text;
  bool IPv4 = false;
};

// "http://ADDRESS" plus ":PORT" unless the port is 80 for the browser; "ADDRESS:PORT" always for
// the homebrew client.
std::string FormatClientAddress(bool homebrew, const std::string& address, int port);

// One line per IPv4 address in the order given; with none, the first address of any kind; the
// port text read as a number, 80 when it is not one.
std::vector<std::string> ClientAddressLines(bool homebrew, const std::vector<TLocalAddress>& addresses,
                                            const std::string& portText);

// The machine's addresses as the network stack reports them, loopback left out (a console cannot
// reach those).
std::vector<TLocalAddress> SystemLocalAddresses();

}  // namespace kestrova
