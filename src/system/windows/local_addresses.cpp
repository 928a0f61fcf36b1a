#include "system/local_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>
#include <cwctype>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "system/windows/wide_text.h"

namespace kestrova {

namespace {

// The IPv4 interface a packet to the Internet would leave by: the one with the default route.
// Only the routing table is asked; nothing is sent.
DWORD DefaultRouteInterface() {
  IPAddr outside = htonl(0x08080808);  // 8.8.8.8, any address beyond the local networks would do
  DWORD index = 0;
  return GetBestInterface(outside, &index) == NO_ERROR ? index : 0;
}

bool ContainsNoCase(const wchar_t* text, std::wstring_view word) {
  if (!text) return false;
  std::wstring lower(text);
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower.find(word) != std::wstring::npos;
}

// Hyper-V's vEthernet switches (WSL's among them), VirtualBox and VMware host adapters, VPN
// adapters: none of them a network card the console can be on. The names are what their drivers
// call them.
bool IsVirtual(const IP_ADAPTER_ADDRESSES& adapter) {
  if (adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK || adapter.IfType == IF_TYPE_TUNNEL) return true;
  for (const std::wstring_view word : {L"hyper-v", L"virtualbox", L"vmware", L"vethernet", L"wsl", L"virtual",
                                       L"tap-windows", L"wireguard"}) {
    if (ContainsNoCase(adapter.Description, word) || ContainsNoCase(adapter.FriendlyName, word)) return true;
  }
  return false;
}

}  // namespace

std::vector<TLocalAddress> LocalAddresses() {
  std::vector<TLocalAddress> addresses;
  constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list's size is only known by asking; it may grow between the two calls.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return addresses;
  const DWORD defaultRoute = DefaultRouteInterface();
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    const std::string name = adapter->FriendlyName ? Utf8FromWide(adapter->FriendlyName) : std::string();
    const bool isDefault = defaultRoute != 0 && adapter->IfIndex == defaultRoute;
    const bool isVirtual = IsVirtual(*adapter);
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!address) continue;
      std::string text;
      if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        boost::asio::ip::address_v4::bytes_type bytes;
        std::memcpy(bytes.data(), &in->sin_addr, 4);
        text = boost::asio::ip::address_v4(bytes).to_string();
      } else if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        boost::asio::ip::address_v6::bytes_type bytes;
        std::memcpy(bytes.data(), &in6->sin6_addr, 16);
        text = boost::asio::ip::address_v6(bytes).to_string();
      } else {
        continue;
      }
      addresses.push_back({text, name, isDefault, isVirtual});
    }
  }
  return addresses;
}

}  // namespace kestrova
