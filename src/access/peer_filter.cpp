/*
 * Parses networks and tests whether a sender's address lies in an allowed one, comparing
 * IPv4-mapped senders as IPv4. Allows runs Contains over Allowed under Lock, so SetNetworks can
 * replace the list while other threads ask; AllowAny is atomic and is read before Lock is taken.
 */
#include "access/peer_filter.h"

#include <algorithm>

#include <array>
#include <charconv>
#include <string>

namespace kestrova {

namespace ip = boost::asio::ip;

ip::address Unmapped(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  return address;
}

ip::address_v6 Slash64(const ip::address_v6& address) {
  auto bytes = address.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return ip::address_v6(bytes, address.scope_id());
}

TPeerFilter::TPeerFilter() : Allowed(LocalNetworks()) {}

std::vector<TNetwork> TPeerFilter::LocalNetworks() {
  std::vector<TNetwork> nets;
  // The result is dereferenced unchecked, so each text here must be one that ParseNetwork accepts.
  for (const char* text : {"127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                           "169.254.0.0/16", "::1/128", "fe80::/10", "fc00::/7"})
    nets.push_back(*ParseNetwork(text));
  return nets;
}

std::optional<TNetwork> TPeerFilter::ParseNetwork(std::string_view text) {
  const auto slash = text.find('/');
  boost::system::error_code ec;
  const auto address = ip::make_address(std::string(text.substr(0, slash)), ec);
  if (ec) return std::nullopt;
  const int maxBits = address.is_v4() ? 32 : 128;
  int bits = maxBits;
  if (slash != std::string_view::npos) {
    const auto digits = text.substr(slash + 1);
    auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    // from_chars stops at the first character that is no digit, so end reveals leftovers: "24x" is
    // refused, and so is "33" for IPv4.
    if (err != std::errc() || end != digits.data() + digits.size() || digits.empty() || bits < 0 ||
        bits > maxBits)
      return std::nullopt;
  }
  return TNetwork{Unmapped(address), bits};
}

bool TPeerFilter::Contains(const TNetwork& network, const ip::address& address) {
  const ip::address a = Unmapped(address);
  // A network built without ParseNetwork must hold an unmapped address: a mapped one counts as
  // IPv6 here and never matches an IPv4 sender.
  if (a.is_v4() != network.Address.is_v4()) return false;
  auto prefixEqual = [&](const auto& x, const auto& y) {
    int bits = network.PrefixLength;
    for (size_t i = 0; i < x.size() && bits > 0; ++i, bits -= 8) {
      const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
      if ((x[i] & mask) != (y[i] & mask)) return false;
    }
    return true;
  };
  if (a.is_v4()) return prefixEqual(a.to_v4().to_bytes(), network.Address.to_v4().to_bytes());
  return prefixEqual(a.to_v6().to_bytes(), network.Address.to_v6().to_bytes());
}

void TPeerFilter::SetNetworks(std::vector<TNetwork> networks) {
  std::lock_guard<std::mutex> lock(Lock);
  Allowed = std::move(networks);
}

std::vector<TNetwork> TPeerFilter::Networks() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Allowed;
}

bool TPeerFilter::Allows(const ip::address& address) const {
  if (AllowAny.load()) return true;
  std::lock_guard<std::mutex> lock(Lock);
  for (const auto& net : Allowed)
    if (Contains(net, address)) return true;
  return false;
}

}  // namespace kestrova
