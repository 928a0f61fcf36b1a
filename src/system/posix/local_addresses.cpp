#include "system/local_addresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <boost/asio/ip/address.hpp>

namespace kestrova {

namespace {

// The interfaces of the IPv4 default route with the lowest metric: the one the kernel uses (two
// with the same metric, such as cable and Wi-Fi to one router, are both the way out).
std::set<std::string> DefaultRouteInterfaces() {
  std::set<std::string> interfaces;
  std::ifstream table("/proc/net/route");
  std::string line;
  std::getline(table, line);  // the column names
  unsigned long best = std::numeric_limits<unsigned long>::max();
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, mask;
    unsigned long flags = 0, refs = 0, use = 0, metric = 0;
    if (!(fields >> name >> destination >> gateway >> std::hex >> flags >> std::dec >> refs >> use >> metric >> mask))
      continue;
    constexpr unsigned long routeUp = 0x1;  // RTF_UP
    if (destination != "00000000" || mask != "00000000" || !(flags & routeUp)) continue;
    if (metric < best) {
      best = metric;
      interfaces.clear();
    }
    if (metric == best) interfaces.insert(name);
  }
  return interfaces;
}

// A network card, Wi-Fi or a virtual machine's own adapter sits on a bus and so has a device
// link; bridges (docker0, br-*, virbr0), veth, tun/tap, WireGuard and host-only adapters do not.
bool IsVirtual(const std::string& name) {
  const std::filesystem::path entry = std::filesystem::path("/sys/class/net") / name;
  std::error_code ec;
  return std::filesystem::exists(entry / "bridge", ec) || !std::filesystem::exists(entry / "device", ec);
}

}  // namespace

std::vector<TLocalAddress> LocalAddresses() {
  std::vector<TLocalAddress> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  const std::set<std::string> defaultRoute = DefaultRouteInterfaces();
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    std::string text;
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      boost::asio::ip::address_v4::bytes_type bytes;
      std::memcpy(bytes.data(), &in->sin_addr, 4);
      text = boost::asio::ip::address_v4(bytes).to_string();
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      boost::asio::ip::address_v6::bytes_type bytes;
      std::memcpy(bytes.data(), &in6->sin6_addr, 16);
      text = boost::asio::ip::address_v6(bytes).to_string();
    } else {
      continue;
    }
    const std::string name = a->ifa_name ? a->ifa_name : "";
    // An old-style alias label (eth0:1) is an address of eth0.
    const std::string device = name.substr(0, name.find(':'));
    addresses.push_back({text, name, defaultRoute.count(device) > 0, IsVirtual(device)});
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace kestrova
