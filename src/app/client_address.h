#pragma once
// The addresses the user enters on the console: a URL for the Internet Browser, an address and
// port for the homebrew client.

#include <cstdint>
#include <string>
#include <vector>

#include "system/local_addresses.h"

namespace kestrova {

enum class TClientType { InternetBrowser, Homebrew };

// The port a client type listens on when none is asked for: 80 for the browser, 4242 for homebrew.
constexpr uint16_t DefaultPort(TClientType client) { return client == TClientType::Homebrew ? 4242 : 80; }

// "http://" + address (+ ":" + port unless 80) for the browser; address + ":" + port for homebrew.
std::string FormatClientAddress(TClientType client, const std::string& address, uint16_t port);

// The line that names the port the server listens on (TCP for the browser, UDP for homebrew), on
// standard error: with port 0 the system picks one, and scripts read it here.
std::string ListeningLine(TClientType client, uint16_t port);

// One line per IPv4 address (loopback ones left out: the console cannot use them), the one the
// user most likely needs first: private addresses of the interface with the default route, then
// private addresses of network cards, then other addresses of network cards, then those of
// virtual interfaces; the order given within each. When none is left, one line for the first
// address that is not loopback, else for the first address.
std::vector<std::string> ClientAddressList(TClientType client, const std::vector<TLocalAddress>& addresses,
                                           uint16_t port);

}  // namespace kestrova
