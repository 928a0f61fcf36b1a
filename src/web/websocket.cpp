#include "web/websocket.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "text/ascii_case.h"
#include "intake/read_ahead.h"
#include "intake/request_meter.h"

#include "system/stage_times.h"
#include "system/thread_priority.h"

namespace kestrova {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// The connection as the WebSocket stream reads it: bytes the request reader read ahead (frames a
// client sent right behind its handshake) come first. The stream gets one frame at a time, so
// that frames waiting behind the current one stay in the connection's buffer, where
// MoreInputWaiting sees them (the stream's own buffer cannot be asked).
struct TUpgradedStream : TThrowingSyncStream<TUpgradedStream> {
  explicit TUpgradedStream(TWebConnection& connection) : Connection(connection) {}
  TWebConnection& Connection;

  using executor_type = TWebConnection::TStream::executor_type;
  executor_type get_executor() { return Connection.Stream.get_executor(); }
  using TThrowingSyncStream<TUpgradedStream>::read_some;
  using TThrowingSyncStream<TUpgradedStream>::write_some;

  template <class Buffers>
  size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
    ec = {};
    if (FrameLeft == 0) {
      size_t length = 0;
      while (!FrameLength(length))
        if (!ReadMore(ec)) return 0;
      FrameLeft = length;
    }
    if (Connection.Buffer.size() == 0 && !ReadMore(ec)) return 0;
    const size_t n = asio::buffer_copy(
        buffers, Connection.Buffer.data(),
        static_cast<size_t>(std::min<uint64_t>(FrameLeft, Connection.Buffer.size())));
    Connection.Buffer.consume(n);
    FrameLeft -= n;
    return n;
  }
  template <class Buffers>
  size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
    return Connection.Stream.write_some(buffers, ec);
  }

 private:
  // The whole length of the frame that starts the buffer (header, mask key and payload); false
  // while its header is not all there.
  bool FrameLength(size_t& length) const {
    const auto* bytes = static_cast<const unsigned char*>(Connection.Buffer.data().data());
    const size_t have = Connection.Buffer.size();
    if (have < 2) return false;
    const size_t extended = (bytes[1] & 0x7F) == 126 ? 2 : (bytes[1] & 0x7F) == 127 ? 8 : 0;
    const size_t header = 2 + extended + ((bytes[1] & 0x80) ? 4 : 0);
    if (have < header) return false;
    uint64_t payload = bytes[1] & 0x7F;
    if (extended > 0) {
      payload = 0;
      for (size_t i = 0; i < extended; ++i) payload = (payload << 8) | bytes[2 + i];
    }
    // A length beyond any limit: the stream refuses the frame from its header alone.
    length = payload > SIZE_MAX - header ? SIZE_MAX : static_cast<size_t>(header + payload);
    return true;
  }
  // Waits for more bytes from the socket into the connection's buffer.
  bool ReadMore(boost::system::error_code& ec) {
    const size_t n = Connection.Stream.read_some(Connection.Buffer.prepare(4096), ec);
    Connection.Buffer.commit(n);
    return !ec;
  }

  uint64_t FrameLeft = 0;  // bytes of the current frame the stream has yet to get
};

// After the closing handshake (or a failure) the WebSocket ends the connection; the server's
// loop then lets it go.
void teardown(beast::role_type, TUpgradedStream& stream, boost::system::error_code& ec) {
  stream.Connection.Shutdown();
  ec = {};
}

// The request as received, with what Beast's accept demands of a browser's handshake filled in
// where it says otherwise: the endpoint upgrades any method, version and path that carries a key
// (the gate has judged it already). Key, target and every other field stay as sent, so the
// answer carries the accept value of the key that was really sent.
websocket::request_type Handshake(const http::request_header<>& received) {
  websocket::request_type request(received);
  request.method(http::verb::get);
  request.version(11);
  if (request.find(http::field::host) == request.end()) request.set(http::field::host, "");
  if (!http::token_list(request[http::field::connection]).exists("upgrade"))
    request.set(http::field::connection, "Upgrade");
  if (!http::token_list(request[http::field::upgrade]).exists("websocket"))
    request.set(http::field::upgrade, "websocket");
  request.set(http::field::sec_websocket_version, "13");
  // A body it announced was read with the request already, 100 Continue included.
  request.erase(http::field::expect);
  return request;
}

// The layout as this socket last sent it; what is due when the source has moved on.
class TLayoutPush {
 public:
  explicit TLayoutPush(const IScreenLayout* layout) : Layout(layout) {}
  bool Active() const { return Layout != nullptr; }
  bool Due() const { return Layout && (!Sent || Layout->Version() != *Sent); }
  // One text frame; false when the connection failed.
  template <class Socket>
  bool Send(Socket& socket) {
    const auto snapshot = Layout->Snapshot();
    const std::string text = ScreenLayoutJson(*snapshot);
    Sent = snapshot->Version;
    boost::system::error_code ec;
    socket.text(true);
    socket.write(asio::buffer(text), ec);
    return !ec;
  }

 private:
  const IScreenLayout* Layout;
  std::optional<uint64_t> Sent;
};

// Until a read would not block (the next frame's first bytes, or the connection's end, which the
// read then finds), sending the layout whenever it changes. Beast's stream is not to be written
// while a read of it runs, so the wait comes before the read, in short steps. False when the
// connection or the module ends meanwhile.
template <class Socket>
bool AwaitFrame(TWebConnection& connection, Socket& socket, TLayoutPush& push, const std::atomic<bool>& closing) {
  for (;;) {
    if (push.Due() && !push.Send(socket)) return false;
    if (!connection.Connected() || closing.load()) return false;
    if (connection.WaitForInput(LayoutCheckInterval)) return true;
  }
}

}  // namespace

std::optional<std::string> FindWebSocketKey(const TWebRequest& request) {
  static constexpr std::string_view kPrefix = "sec-websocket-key:";
  for (const auto& line : request.RawHeaders) {
    if (!EqualsIgnoringCase(std::string_view(line).substr(0, kPrefix.size()), kPrefix)) continue;
    std::string_view key(line);
    key.remove_prefix(kPrefix.size());
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.front()))) key.remove_prefix(1);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.remove_suffix(1);
    return std::string(key);
  }
  return std::nullopt;
}

void ServeWebSocket(TWebConnection& connection, const http::request_header<>& request, TCircularBuffer* queue,
                    const std::atomic<bool>& closing, const IScreenLayout* layout) {
  websocket::stream<TUpgradedStream, false> socket(connection);
  // The 101 answer carries these fields in this order, and no others. A key too long for any
  // client to have made is refused by Beast; that answer ends the connection.
  socket.set_option(websocket::stream_base::decorator([](websocket::response_type& answer) {
    if (answer.result() != http::status::switching_protocols) {
      answer.set(http::field::connection, "close");
      answer.set(http::field::content_type, "text/plain; charset=utf-8");
      answer.set(http::field::server, "Kestrova");
      return;
    }
    const std::string accept(answer[http::field::sec_websocket_accept]);
    answer.clear();
    answer.set(http::field::connection, "Upgrade");
    answer.set(http::field::upgrade, "websocket");
    answer.set(http::field::sec_websocket_accept, accept);
    answer.set(http::field::content_type, "text/html; charset=utf-8");
    answer.set(http::field::content_length, "0");
    answer.set(http::field::server, "Kestrova");
  }));
  // Input messages are a few kilobytes; a larger one would only let a client exhaust memory.
  socket.read_message_max(connection.Limits.MaxFramePayload);
  boost::system::error_code ec;
  socket.accept(Handshake(request), ec);
  if (ec) return;
  // From here on this connection's thread carries input (and the layout back), until it ends with
  // the connection.
  RaiseInputThreadPriority();
  // The stream answers pings, echoes a close, joins fragments and checks UTF-8 itself; a
  // protocol error (unmasked frame 1002, invalid UTF-8 1007, too large 1009) closes with its code.
  beast::flat_buffer message;
  TReadAhead readAhead;
  TLayoutPush push(layout);
  bool inputWaiting = false;  // behind the message read last
  auto target = [queue] { return queue ? queue : ThreadedStringQueue; };
  while (connection.Connected() && !closing.load()) {
    CountRequest();
    // Idle time runs from the last complete message; a message must come whole in time.
    connection.AwaitRequest();
    // Frames that wait already are read at once (a change of the layout still goes out first);
    // otherwise the thread waits for the next one here, not in the read.
    if (push.Active()) {
      if (!inputWaiting) {
        if (!AwaitFrame(connection, socket, push, closing)) break;
      } else if (push.Due() && !push.Send(socket)) {
        break;
      }
    }
    socket.read(message, ec);
    if (ec) break;
    if (socket.got_text()) {
      MarkStage(TStage::Received);
      if (TCircularBuffer* q = target()) q->Add(beast::buffers_to_string(message.data()));
      // A WebSocket that carries input is a console's: it keeps its place when strangers crowd in.
      if (!connection.Admitted()) connection.Admit();
    }
    message.consume(message.size());
    // Messages that wait behind this one are read first: under a flood only the newest are handled.
    inputWaiting = connection.MoreInputWaiting();
    if (!readAhead.ReadOn(inputWaiting))
      if (TCircularBuffer* q = target()) q->HandleQueued();
  }
  // What was read ahead before the end.
  if (TCircularBuffer* q = target()) q->HandleQueued();
}

}  // namespace kestrova
