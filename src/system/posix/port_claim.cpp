/*
 * Sets SO_REUSEADDR on a TCP acceptor, so that old connections in TIME_WAIT do not block a bind;
 * for UDP it only clears ec.
 */
#include "system/port_claim.h"

namespace kestrova {

void ClaimPort(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
  acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), ec);
}

void ClaimPort(boost::asio::ip::udp::socket&, boost::system::error_code& ec) { ec = {}; }

}  // namespace kestrova
