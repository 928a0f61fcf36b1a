#pragma once
// One client connection of the HTTP server, as handlers that take it over (the WebSocket) see it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace kestrova {

// The throwing forms of read_some and write_some that Asio's and Beast's sync algorithms also call,
// made from the error-code forms of Stream (which brings them in with a using-declaration).
template <class Stream>
struct TThrowingSyncStream {
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    boost::system::error_code ec;
    const size_t n = static_cast<Stream*>(this)->read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  template <class Buffers>
  size_t write_some(const Buffers& buffers) {
    boost::system::error_code ec;
    const size_t n = static_cast<Stream*>(this)->write_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
};

struct TServerLimits {
  size_t MaxConnections = 64;                     // further connections are closed at once
  uint64_t MaxBodySize = 64ull * 1024 * 1024;     // request body (uploads)
  size_t MaxFramePayload = 64 * 1024;             // one WebSocket frame
  std::chrono::milliseconds IdleTimeout{60'000};  // nothing received or sent for this long
};

class TWebConnection {
 public:
  TWebConnection(boost::asio::ip::tcp::socket socket, const TServerLimits& limits);
  TWebConnection(const TWebConnection&) = delete;
  TWebConnection& operator=(const TWebConnection&) = delete;

  // Writes all bytes; throws boost::system::system_error when the connection ends or fails first.
  void Write(std::string_view bytes);
  // False once the peer closed, a read or write failed, or Shutdown ran.
  bool Connected() const { return !Closed.load(); }
  // Ends the connection; wakes a read or write that blocks on another thread.
  void Shutdown();
  // True when the peer has closed or reset the connection, found without waiting (a handler
  // doing long work asks this to stop early). Bytes the peer sent meanwhile stay unread.
  bool PeerGone();
  // Steady-clock time of the last byte read or written.
  std::chrono::steady_clock::time_point LastActivity() const;

  const TServerLimits& Limits;
  boost::asio::ip::address PeerAddress;  // IPv4-mapped addresses as IPv4
  std::string RemoteAddress;
  uint16_t RemotePort = 0;

  // A sync stream over the socket that notes activity and failures; the server's request
  // reading and answer writing go through it.
  struct TStream : TThrowingSyncStream<TStream> {
    explicit TStream(TWebConnection& owner) : Owner(owner) {}
    TWebConnection& Owner;
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    executor_type get_executor() { return Owner.Socket.get_executor(); }
    using TThrowingSyncStream<TStream>::read_some;
    using TThrowingSyncStream<TStream>::write_some;
    template <class Buffers>
    size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
      const size_t n = Owner.Socket.read_some(buffers, ec);
      Owner.Note(ec);
      return n;
    }
    template <class Buffers>
    size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
      const size_t n = Owner.Socket.write_some(buffers, ec);
      Owner.Note(ec);
      return n;
    }
  };
  TStream Stream{*this};
  boost::beast::flat_buffer Buffer;  // bytes read ahead of the current request or frame

 private:
  void Note(const boost::system::error_code& ec);

  boost::asio::ip::tcp::socket Socket;
  std::atomic<bool> Closed{false};
  std::atomic<int64_t> Activity{0};
};

// What a handler gets besides request and response: the connection it runs on.
struct TWebContext {
  TWebConnection& Connection;
};

}  // namespace kestrova
