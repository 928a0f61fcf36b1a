#pragma once
// One client connection of the HTTP server, as handlers that take it over (the WebSocket) see it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>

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

// The bounds nginx keeps too: no client can hold a place by sending slowly or not at all.
struct TServerLimits {
  size_t MaxConnections = 64;          // at the cap the longest-waiting unadmitted connection makes room
  size_t MaxConnectionsPerPeer = 16;   // per address, and per /64 for IPv6: one host cannot take every place
  uint64_t MaxBodySize = 64ull * 1024 * 1024;       // an upload's body, written to files as it comes
  uint64_t MaxBufferedBody = 1024 * 1024;           // any other body, which is held in memory
  size_t MaxFramePayload = 64 * 1024;               // one WebSocket message
  std::chrono::milliseconds IdleTimeout{60'000};    // from the end of the last request or message
  std::chrono::milliseconds HeaderTimeout{10'000};  // from a request's first byte to its blank line
  std::chrono::milliseconds BodyTimeout{10'000};    // a body held in memory: whole this long after its header
  // Uploads and answers may take long, but past the grace they must keep an average rate (a
  // console's Wi-Fi moves far more; a trickle that holds a place moves far less).
  std::chrono::milliseconds RateGrace{5'000};
  uint64_t MinBytesPerSecond = 1024;
};

class TWebConnection {
 public:
  TWebConnection(boost::asio::ip::tcp::socket socket, const TServerLimits& limits);
  TWebConnection(const TWebConnection&) = delete;
  TWebConnection& operator=(const TWebConnection&) = delete;

  // False once the peer closed, a read or write failed, or Shutdown ran.
  bool Connected() const { return !Closed.load(); }
  // Ends the connection; wakes a read or write that blocks on another thread.
  void Shutdown();
  // True when the peer has closed or reset the connection, found without waiting (a handler
  // doing long work asks this to stop early). Bytes the peer sent meanwhile stay unread.
  bool PeerGone();
  // True when more of the peer's bytes wait to be read, found without waiting: read ahead of the
  // current request or frame, or on the socket.
  bool MoreInputWaiting();
  // Waits up to timeout for more of the peer's bytes, or for the connection's end; at once when
  // some wait already. True when a read would not block now. Reads nothing.
  bool WaitForInput(std::chrono::milliseconds timeout);
  // Where the connection is, for its deadlines. AwaitRequest: waiting for the next request (or
  // WebSocket message), idle until its first byte, which starts the header deadline. BeginBody,
  // once per request after its header: a body held in memory must be whole by BodyTimeout, an
  // upload (streamed) must keep the minimum rate. ReadingBody: a read of that body under way.
  // Working: the handler runs; what it writes must keep the minimum rate.
  void AwaitRequest();
  void BeginBody(bool streamed);
  void ReadingBody();
  void Working();
  // After a refusal: no more answers; what the client still sends is read and dropped for a
  // moment, so that closing does not reset the connection before the refusal is read.
  void Linger();
  // True when the connection missed its deadline at now.
  bool Overdue(std::chrono::steady_clock::time_point now) const;
  // Since when the connection waits for the next request or for its body to arrive; nothing while
  // its handler runs. Of the connections that are not admitted, the one that has waited longest
  // makes room for a new one.
  std::optional<std::chrono::steady_clock::time_point> WaitingSince() const;

  // Admitted: it carried an approved console's cookie, or input. It never makes room for others.
  void Admit(std::string tokenHash = {});
  bool Admitted() const { return AdmittedFlag.load(); }
  // The cookie hash it was admitted by; empty when none.
  std::string TokenHash() const;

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
      Owner.Note(ec, true, n);
      return n;
    }
    template <class Buffers>
    size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
      Owner.BeforeWrite();
      const size_t n = Owner.Socket.write_some(buffers, ec);
      Owner.Writing = false;
      Owner.Note(ec, false, n);
      return n;
    }
  };
  TStream Stream{*this};
  boost::beast::flat_buffer Buffer;  // bytes read ahead of the current request or frame

 private:
  enum class TPhase : int { Idle, Header, Body, Working, Linger };
  void Note(const boost::system::error_code& ec, bool read, size_t bytes);
  void BeforeWrite();
  void Enter(TPhase phase);
  // Whether bytes moved since since keep the minimum average rate at now (after the grace).
  bool TooSlow(int64_t since, uint64_t bytes, std::chrono::steady_clock::time_point now) const;

  boost::asio::ip::tcp::socket Socket;
  std::atomic<bool> Closed{false};
  std::atomic<TPhase> Phase{TPhase::Idle};
  std::atomic<int64_t> PhaseStart{0};  // steady-clock ticks
  std::atomic<int64_t> Progress{0};    // the last byte read or written
  std::atomic<bool> Writing{false};
  std::atomic<bool> BodyStreamed{false};
  std::atomic<int64_t> BodyStart{0};     // the end of the current request's header
  std::atomic<uint64_t> BodyBytes{0};
  std::atomic<int64_t> AnswerStart{0};   // the first write of the current answer; 0 before it
  std::atomic<uint64_t> AnswerBytes{0};
  std::atomic<bool> AdmittedFlag{false};
  mutable std::mutex AdmittedLock;
  std::string AdmittedBy;
};

// What a handler gets besides request and response: the connection it runs on, and the request
// header as the server parsed it (a WebSocket accept is handed that; nullptr outside a server).
struct TWebContext {
  TWebConnection& Connection;
  const boost::beast::http::request_header<>* Header = nullptr;
};

}  // namespace kestrova
