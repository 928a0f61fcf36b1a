/*
 * Claims a port for one socket alone: with this option set, another socket cannot bind the same
 * port even with SO_REUSEADDR. It has to be set before bind.
 */
#include "system/port_claim.h"

#include <winsock2.h>

#include <boost/asio/detail/socket_option.hpp>

namespace kestrova {

namespace {
using TExclusiveAddressUse = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
}  // namespace

void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  acceptor.set_option(TExclusiveAddressUse(true), ec);
}

void ClaimPort(boost::asio::ip::udp::socket& socket, boost::system::error_code& ec) {
  socket.set_option(TExclusiveAddressUse(true), ec);
}

}  // namespace kestrova
