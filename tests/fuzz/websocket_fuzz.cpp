// The WebSocket endpoint: whatever a client sends after its handshake, over a real loopback
// connection, until it closes its side.
#include <cstddef>
#include <cstdint>
#include <string>
#include <atomic>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "intake/circular_buffer.h"
#include "web/websocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace asio = boost::asio;
  using asio::ip::tcp;
  static asio::io_context io;
  static tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  static kestrova::TServerLimits limits;
  static kestrova::TCircularBuffer queue(10);
  static std::atomic<bool> closing{false};

  // The fuzzer's own timer signal may interrupt a call: try again then.
  boost::system::error_code ec;
  tcp::socket client(io);
  do client.connect(acceptor.local_endpoint(), ec);
  while (ec == asio::error::interrupted);
  tcp::socket server(io);
  do acceptor.accept(server, ec);
  while (ec == asio::error::interrupted);
  if (ec) return 0;
  kestrova::TWebConnection connection(std::move(server), limits);
  std::thread sender([&] {
    boost::system::error_code ec;  // the sender's own
    asio::write(client, asio::buffer(data, size), ec);
    client.shutdown(tcp::socket::shutdown_send, ec);
    // Whatever the endpoint answers (pongs, a close) is read and dropped.
    char sink[4096];
    while (!ec) client.read_some(asio::buffer(sink), ec);
  });
  static const auto handshake = [] {
    boost::beast::http::request_header<> request;
    request.method(boost::beast::http::verb::get);
    request.target("/");
    request.set(boost::beast::http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    return request;
  }();
  kestrova::ServeWebSocket(connection, handshake, &queue, closing);
  connection.Shutdown();
  sender.join();
  std::string text;
  while (queue.Pop(text)) {
  }
  return 0;
}
