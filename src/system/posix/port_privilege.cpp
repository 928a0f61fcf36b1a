#include "system/port_privilege.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kestrova {

namespace {

// The lowest port any program may listen on; Linux's default when the setting cannot be read.
unsigned FirstUnprivilegedPort() {
  unsigned port = 1024;
  std::ifstream setting("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  if (!(setting >> port) || port > 65536) port = 1024;
  return port;
}

// This program's file, quoted for a shell, so that the command works from any folder (a build
// tree's program is not on PATH).
std::string QuotedProgramFile() {
  std::error_code ec;
  const std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || path.empty()) return "\"$(command -v kestrova)\"";
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string GrantCommand() {
  return "sudo setcap cap_net_bind_service=+ep " + QuotedProgramFile() +
         " (the Kestrova package does this when it installs)";
}

}  // namespace

bool ListenNeedsPrivilege(const boost::system::error_code& reason) {
  return reason == boost::system::errc::permission_denied || reason == boost::system::errc::operation_not_permitted;
}

std::string PrivilegedPortFallbackNote(uint16_t wanted, uint16_t used) {
  return "Port " + std::to_string(wanted) + " needs a privilege on Linux; listening on " + std::to_string(used) +
         " instead. For port " + std::to_string(wanted) + ", grant it once: " + GrantCommand() + ".";
}

std::string PrivilegedPortAdvice() {
  const unsigned first = FirstUnprivilegedPort();
  return "Ports below " + std::to_string(first) + " need a privilege on Linux: use a port of " + std::to_string(first) +
         " or above (such as " + std::to_string(std::max(first, 8080u)) + "), or grant it once: " + GrantCommand() + ".";
}

}  // namespace kestrova
