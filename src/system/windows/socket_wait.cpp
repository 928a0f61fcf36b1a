#include "system/socket_wait.h"

#include <winsock2.h>

namespace kestrova {

bool WaitReadable(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout) {
  WSAPOLLFD entry{};
  entry.fd = socket.native_handle();
  entry.events = POLLRDNORM;
  // A failed wait: the read that follows finds out what is wrong.
  return ::WSAPoll(&entry, 1, static_cast<INT>(timeout.count())) != 0;
}

}  // namespace kestrova
