#include "web/web_connection.h"

#include <boost/asio/buffer.hpp>

#include "access/peer_filter.h"
#include "system/socket_wait.h"

namespace kestrova {

namespace asio = boost::asio;

namespace {
int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
}  // namespace

TWebConnection::TWebConnection(asio::ip::tcp::socket socket, const TServerLimits& limits)
    : Limits(limits), Socket(std::move(socket)) {
  boost::system::error_code ec;
  const auto remote = Socket.remote_endpoint(ec);
  if (!ec) {
    PeerAddress = Unmapped(remote.address());
    RemoteAddress = PeerAddress.to_string();
    RemotePort = remote.port();
  }
  // Answers go out as header + body; no reason to wait for more.
  Socket.set_option(asio::ip::tcp::no_delay(true), ec);
  // Room for a whole library file (jQuery is 85 KiB) in the socket, so that the thread does not
  // sleep half-way through an answer.
  Socket.set_option(asio::socket_base::send_buffer_size(256 * 1024), ec);
  AwaitRequest();
}

void TWebConnection::Note(const boost::system::error_code& ec, bool read, size_t bytes) {
  if (ec) {
    Closed = true;
    return;
  }
  const int64_t now = SteadyNow();
  Progress.store(now, std::memory_order_relaxed);
  if (!read) {
    AnswerBytes.fetch_add(bytes, std::memory_order_relaxed);
    return;
  }
  if (Phase.load() == TPhase::Body) BodyBytes.fetch_add(bytes, std::memory_order_relaxed);
  // The first byte of a request starts its header deadline; later bytes do not move it.
  TPhase idle = TPhase::Idle;
  if (Phase.compare_exchange_strong(idle, TPhase::Header)) PhaseStart.store(now);
}

void TWebConnection::BeforeWrite() {
  Writing = true;
  // The answer's rate counts from its first write, not from the work before it.
  int64_t none = 0;
  AnswerStart.compare_exchange_strong(none, SteadyNow());
}

void TWebConnection::Enter(TPhase phase) {
  const int64_t now = SteadyNow();
  PhaseStart.store(now);
  Progress.store(now);
  Phase.store(phase);
}

void TWebConnection::AwaitRequest() { Enter(TPhase::Idle); }

void TWebConnection::BeginBody(bool streamed) {
  BodyStreamed = streamed;
  BodyBytes = 0;
  BodyStart = SteadyNow();
}

void TWebConnection::ReadingBody() { Enter(TPhase::Body); }

void TWebConnection::Working() {
  if (Phase.load() != TPhase::Body) {
    AnswerStart = 0;
    AnswerBytes = 0;
  }
  Enter(TPhase::Working);
}

void TWebConnection::Linger() {
  boost::system::error_code ec;
  Socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  Enter(TPhase::Linger);
  char sink[4096];
  // Bounded by the time (Overdue) and by the bytes: the body is not read, only drained a little.
  for (size_t dropped = 0; dropped < 64 * 1024 && !Closed.load();) {
    const size_t n = Socket.read_some(asio::buffer(sink), ec);
    if (ec) break;
    dropped += n;
  }
}

bool TWebConnection::TooSlow(int64_t since, uint64_t bytes, std::chrono::steady_clock::time_point now) const {
  using namespace std::chrono;
  const auto elapsed = duration_cast<milliseconds>(now - steady_clock::time_point(steady_clock::duration(since)));
  if (elapsed <= Limits.RateGrace) return false;
  return bytes * 1000 < Limits.MinBytesPerSecond * static_cast<uint64_t>(elapsed.count());
}

bool TWebConnection::Overdue(std::chrono::steady_clock::time_point now) const {
  using std::chrono::steady_clock;
  const auto since = [&](const std::atomic<int64_t>& ticks) {
    return now - steady_clock::time_point(steady_clock::duration(ticks.load()));
  };
  switch (Phase.load()) {
    case TPhase::Idle: return since(PhaseStart) > Limits.IdleTimeout;
    case TPhase::Header: return since(PhaseStart) > Limits.HeaderTimeout;
    case TPhase::Body:
      return BodyStreamed.load() ? TooSlow(BodyStart.load(), BodyBytes.load(), now) : since(BodyStart) > Limits.BodyTimeout;
    case TPhase::Working: {
      const int64_t answer = AnswerStart.load();
      return Writing.load() && answer != 0 && TooSlow(answer, AnswerBytes.load(), now);
    }
    case TPhase::Linger: return since(PhaseStart) > std::chrono::seconds(1);
  }
  return false;
}

std::optional<std::chrono::steady_clock::time_point> TWebConnection::WaitingSince() const {
  using std::chrono::steady_clock;
  switch (Phase.load()) {
    case TPhase::Idle:
    case TPhase::Header: return steady_clock::time_point(steady_clock::duration(PhaseStart.load()));
    case TPhase::Body: return steady_clock::time_point(steady_clock::duration(BodyStart.load()));
    // Refused and only being closed: the first to make room.
    case TPhase::Linger: return steady_clock::time_point::min();
    default: return std::nullopt;
  }
}

void TWebConnection::Admit(std::string tokenHash) {
  if (!tokenHash.empty()) {
    std::lock_guard<std::mutex> lock(AdmittedLock);
    AdmittedBy = std::move(tokenHash);
  }
  AdmittedFlag = true;
}

std::string TWebConnection::TokenHash() const {
  std::lock_guard<std::mutex> lock(AdmittedLock);
  return AdmittedBy;
}

bool TWebConnection::PeerGone() {
  if (Closed.load()) return true;
  boost::system::error_code ec;
  Socket.non_blocking(true, ec);
  if (ec) return false;
  char byte;
  Socket.receive(asio::buffer(&byte, 1), asio::socket_base::message_peek, ec);
  boost::system::error_code ignored;
  Socket.non_blocking(false, ignored);
  // Nothing to read yet, or a pipelined request waiting: the peer is still there.
  if (!ec || ec == asio::error::would_block || ec == asio::error::try_again) return false;
  return true;  // end of stream or a reset
}

bool TWebConnection::MoreInputWaiting() {
  if (Buffer.size() > 0) return true;
  boost::system::error_code ec;
  return Socket.available(ec) > 0 && !ec;
}

bool TWebConnection::WaitForInput(std::chrono::milliseconds timeout) {
  if (Buffer.size() > 0 || Closed.load()) return true;
  return WaitReadable(Socket, timeout);
}

void TWebConnection::Shutdown() {
  Closed = true;
  boost::system::error_code ec;
  Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
}

}  // namespace kestrova
