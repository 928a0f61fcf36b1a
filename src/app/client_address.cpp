#include "app/client_address.h"

#include <algorithm>
#include <utility>

#include <boost/asio/ip/address.hpp>

namespace kestrova {

std::string FormatClientAddress(TClientType client, const std::string& address, uint16_t port) {
  if (client == TClientType::Homebrew) return address + ":" + std::to_string(port);
  std::string url = "http://" + address;
  if (port != 80) url += ":" + std::to_string(port);
  return url;
}

std::string ListeningLine(TClientType client, uint16_t port) {
  return std::string("kestrova: listening on ") + (client == TClientType::Homebrew ? "UDP" : "TCP") + " port " +
         std::to_string(port);
}

namespace {

// 10/8, 172.16/12 and 192.168/16: the addresses home routers hand out.
bool IsPrivate(const boost::asio::ip::address_v4& address) {
  const auto b = address.to_bytes();
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
}

// Lower comes first. The interface with the default route counts as a network card whatever it
// is (a bridge over the card, a virtual machine's only adapter): it is the way to the router.
int Rank(const TLocalAddress& entry, const boost::asio::ip::address_v4& address) {
  const bool card = !entry.Virtual || entry.DefaultRoute;
  if (entry.DefaultRoute && IsPrivate(address)) return 0;
  if (card && IsPrivate(address)) return 1;
  if (card) return 2;
  return 3;
}

}  // namespace

std::vector<std::string> ClientAddressList(TClientType client, const std::vector<TLocalAddress>& addresses,
                                           uint16_t port) {
  std::vector<std::pair<int, std::string>> ranked;
  std::string fallback;
  for (const auto& entry : addresses) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(entry.Address, ec);
    if (ec) continue;
    if (address.is_loopback()) continue;
    if (fallback.empty()) fallback = entry.Address;
    if (address.is_v4()) ranked.emplace_back(Rank(entry, address.to_v4()), entry.Address);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (const auto& [rank, text] : ranked) lines.push_back(FormatClientAddress(client, text, port));
  if (lines.empty() && fallback.empty() && !addresses.empty()) fallback = addresses.front().Address;
  if (lines.empty() && !fallback.empty()) lines.push_back(FormatClientAddress(client, fallback, port));
  return lines;
}

}  // namespace kestrova
