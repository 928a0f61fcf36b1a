#include "app/client_address.h"

#include <boost/asio/ip/address.hpp>

namespace kestrova {

std::string FormatClientAddress(TClientType client, const std::string& address, uint16_t port) {
  if (client == TClientType::Homebrew) return address + ":" + std::to_string(port);
  std::string url = "http://" + address;
  if (port != 80) url += ":" + std::to_string(port);
  return url;
}

std::vector<std::string> ClientAddressList(TClientType client, const std::vector<std::string>& addresses,
                                           uint16_t port) {
  std::vector<std::string> lines;
  std::string fallback;
  for (const auto& text : addresses) {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(text, ec);
    if (ec) continue;
    if (address.is_loopback()) continue;
    if (fallback.empty()) fallback = text;
    if (address.is_v4()) lines.push_back(FormatClientAddress(client, text, port));
  }
  if (lines.empty() && fallback.empty() && !addresses.empty()) fallback = addresses.front();
  if (lines.empty() && !fallback.empty()) lines.push_back(FormatClientAddress(client, fallback, port));
  return lines;
}

}  // namespace kestrova
