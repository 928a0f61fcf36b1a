#include "system/socket_wait.h"

#include <poll.h>

#include <cerrno>

namespace kestrova {

bool WaitReadable(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout) {
  pollfd entry{};
  entry.fd = socket.native_handle();
  entry.events = POLLIN;
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  // Any other failure of the wait: the read that follows finds out what is wrong.
  return ready > 0 || (ready < 0 && errno != EINTR);
}

}  // namespace kestrova
