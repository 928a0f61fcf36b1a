/*
 * Gathers this machine's network addresses and turns such a list into the lines a user types on
 * the console. ClientAddressLines reads the port text once, then formats each chosen address with
 * FormatClientAddress.
 */
#include "ui/client_addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <charconv>

namespace kestrova {

std::string FormatClientAddress(bool homebrew, const std::string& address, int port) {
  if (homebrew) return address + ":" + std::to_string(port);
  return "http://" + address + (port == 80 ? std::string() : ":" + std::to_string(port));
}

std::vector<std::string> ClientAddressLines(bool homebrew, const std::vector<TLocalAddress>& addresses,
                                            const std::string& portText) {
  int port = 0;
  const char* end = portText.data() + portText.size();
  auto [ptr, error] = std::from_chars(portText.data(), end, port);
  // The whole text must be a number: "8080" gives 8080, while "8080x", " 8080" and a value too
  // large for int give 80.
  if (portText.empty() || error != std::errc() || ptr != end) port = 80;
  std::vector<std::string> lines;
  for (const TLocalAddress& address : addresses)
    if (address.IPv4) lines.push_back(FormatClientAddress(homebrew, address.Text, port));
  // Reached with no IPv4 address in the list, so the first entry is of another kind.
  if (lines.empty() && !addresses.empty())
    lines.push_back(FormatClientAddress(homebrew, addresses.front().Text, port));
  return lines;
}

std::vector<TLocalAddress> SystemLocalAddresses() {
  std::vector<TLocalAddress> list;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback()) continue;
    QHostAddress plain = address;
    // Drops the zone suffix of link-local IPv6 addresses, which names an interface of this PC and
    // means nothing on another device.
    plain.setScopeId(QString());
    list.push_back({plain.toString().toStdString(), address.protocol() == QAbstractSocket::IPv4Protocol});
  }
  return list;
}

}  // namespace kestrova
