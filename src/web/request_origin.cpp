#include "web/request_origin.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/host_name.hpp>

#include "text/ascii_case.h"

namespace kestrova {

namespace {

struct THostPort {
  std::string Host;  // lower case, IPv6 without brackets, no trailing dot
  int Port = 0;
};

// "name", "name:8080", "1.2.3.4:80", "[::1]:80"; nothing for anything else.
std::optional<THostPort> ParseHostPort(std::string_view text, int defaultPort) {
  THostPort result;
  result.Port = defaultPort;
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // an IPv6 address needs brackets
  }
  if (!port.empty() || text.back() == ':') {
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
      return std::nullopt;
    result.Port = value;
  }
  if (host.empty()) return std::nullopt;
  result.Host = AsciiLower(host);
  if (result.Host.back() == '.') result.Host.pop_back();
  return result;
}

bool IsIpLiteral(const std::string& host) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  return !ec;
}

}  // namespace

std::vector<std::string> OwnHostNames() {
  boost::system::error_code ec;
  std::string name = AsciiLower(boost::asio::ip::host_name(ec));
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (ec || name.empty()) return {};
  std::vector<std::string> names;
  const auto add = [&names](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  add(name);
  add(name.substr(0, name.find('.')));
  for (size_t i = 0, count = names.size(); i < count; ++i)
    if (!names[i].ends_with(".local")) add(names[i] + ".local");
  return names;
}

namespace {

// The request's Host as host and port; nothing when it is absent; false when it is unreadable or
// names another machine.
bool ReadKnownHost(const TWebRequest& request, const std::vector<std::string>& ownHostNames,
                   std::optional<THostPort>& host) {
  if (!request.HasHeader("Host")) return true;
  host = ParseHostPort(request.Header("Host"), 80);
  if (!host) return false;
  return IsIpLiteral(host->Host) || host->Host == "localhost" ||
         std::find(ownHostNames.begin(), ownHostNames.end(), host->Host) != ownHostNames.end();
}

}  // namespace

bool KnownHost(const TWebRequest& request, const std::vector<std::string>& ownHostNames) {
  std::optional<THostPort> host;
  return ReadKnownHost(request, ownHostNames, host);
}

bool FromOwnPages(const TWebRequest& request, const std::vector<std::string>& ownHostNames) {
  std::optional<THostPort> host;
  if (!ReadKnownHost(request, ownHostNames, host)) return false;
  if (!request.HasHeader("Origin")) return true;
  // "null" (a sandboxed or local page) and anything unreadable count as foreign.
  const std::string origin = AsciiLower(request.Header("Origin"));
  // The server speaks plain HTTP only: a page of any other scheme is another site's.
  if (origin.rfind("http://", 0) != 0) return false;
  const auto from = ParseHostPort(std::string_view(origin).substr(7), 80);
  if (!from || !host) return false;
  return from->Host == host->Host && from->Port == host->Port;
}

}  // namespace kestrova
