#pragma once
// A wait for a blocking socket to become readable that ends after a time: the server's sockets
// are read synchronously, and a thread that also has something to send now and then must not
// sleep in a read that only the peer can end.

#include <chrono>

#include <boost/asio/ip/tcp.hpp>

namespace kestrova {

// True once bytes, the end of the stream or an error wait on the socket (a read would not
// block); false after timeout, or when the wait was interrupted. Reads nothing.
bool WaitReadable(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds timeout);

}  // namespace kestrova
