// The WebSocket endpoint: whatever a client sends after its handshake, over a real loopback
// connection, until it closes its side; the endpoint sends its screen layout meanwhile.
#include <cstddef>
#include <cstdint>
#include <string>
#include <atomic>
#include <memory>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "intake/circular_buffer.h"
#include "web/websocket.h"

namespace {

// A layout that is new for every input: each run sends it at the start, as the program does.
class TFuzzLayout : public kestrova::IScreenLayout {
 public:
  void Next() { ++Counter; }
  uint64_t Version() const override { return Counter.load(); }
  std::shared_ptr<const kestrova::TScreenLayoutSnapshot> Snapshot() const override {
    auto snapshot = std::make_shared<kestrova::TScreenLayoutSnapshot>();
    snapshot->Version = Counter.load();
    snapshot->Profile = "Default";
    snapshot->Boxes = {{"Jump", 0, 0, 100, 100}};
    return snapshot;
  }

 private:
  std::atomic<uint64_t> Counter{0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace asio = boost::asio;
  using asio::ip::tcp;
  static asio::io_context io;
  static tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  static kestrova::TServerLimits limits;
  static kestrova::TCircularBuffer queue(10);
  static std::atomic<bool> closing{false};
  static TFuzzLayout layout;
  layout.Next();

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
  kestrova::ServeWebSocket(connection, handshake, &queue, closing, &layout);
  connection.Shutdown();
  sender.join();
  std::string text;
  while (queue.Pop(text)) {
  }
  return 0;
}
