#pragma once
// Which peers the servers answer: by default only the machine itself and the local networks a
// console can be on (private, link-local, unique-local), unless the user allows any sender.

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace kestrova {

struct TNetwork {
  boost::asio::ip::address Address;
  int PrefixLength = 0;
};

class TPeerFilter {
 public:
  TPeerFilter();

  // 127/8, 10/8, 172.16/12, 192.168/16, 169.254/16, ::1, fe80::/10, fc00::/7.
  static std::vector<TNetwork> LocalNetworks();
  // "192.168.0.0/16", "::1/128" or a plain address (a network of one address).
  static std::optional<TNetwork> ParseNetwork(std::string_view text);
  // IPv4 addresses written as IPv4-mapped IPv6 are checked as IPv4.
  static bool Contains(const TNetwork& network, const boost::asio::ip::address& address);

  void SetAllowAnySender(bool allow) { AllowAny.store(allow); }
  bool AllowAnySender() const { return AllowAny.load(); }
  void SetNetworks(std::vector<TNetwork> networks);
  std::vector<TNetwork> Networks() const;

  bool Allows(const boost::asio::ip::address& address) const;

 private:
  std::atomic<bool> AllowAny{false};
  mutable std::mutex Lock;
  std::vector<TNetwork> Allowed;
};

// Drops the IPv4-mapped form so the address prints and compares as IPv4.
boost::asio::ip::address Unmapped(const boost::asio::ip::address& address);

// The /64 network an IPv6 address lies in (its first 64 bits; the scope of a link-local address
// is kept): one home network, and often every address one host may take.
boost::asio::ip::address_v6 Slash64(const boost::asio::ip::address_v6& address);

}  // namespace kestrova
