#pragma once
// Claims a port for a listening socket, between open and bind, so that no other socket can bind it
// while it is ours: two copies of the program never share a port, and a busy port fails to bind.
// POSIX already refuses a second listener; SO_REUSEADDR there only lets a restart bind a port
// whose old connections linger. Windows lets a socket with SO_REUSEADDR take a port in use, so
// there the exclusive use is asked for instead.

#include <stdexcept>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

namespace kestrova {

// A port the system would not let a server listen on, with the system's reason, so that callers
// can tell a port that needs a privilege from one in use.
class TListenError : public std::runtime_error {
 public:
  TListenError(const std::string& what, boost::system::error_code reason) : std::runtime_error(what), Reason(reason) {}
  boost::system::error_code Reason;
};

void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);
void ClaimPort(boost::asio::ip::udp::socket& socket, boost::system::error_code& ec);

}  // namespace kestrova
