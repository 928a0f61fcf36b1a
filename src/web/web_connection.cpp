#include "web/web_connection.h"

#include <boost/asio/write.hpp>

#include "intake/peer_filter.h"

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

void TWebConnection::Note(const boost::system::error_code& ec, bool read) {
  if (ec) {
    Closed = true;
    return;
  }
  const int64_t now = SteadyNow();
  Progress.store(now, std::memory_order_relaxed);
  // The first byte of a request starts its header deadline; later bytes do not move it.
  TPhase idle = TPhase::Idle;
  if (read && Phase.compare_exchange_strong(idle, TPhase::Header)) PhaseStart.store(now);
}

void TWebConnection::Enter(TPhase phase) {
  const int64_t now = SteadyNow();
  PhaseStart.store(now);
  Progress.store(now);
  Phase.store(phase);
}

void TWebConnection::AwaitRequest() { Enter(TPhase::Idle); }
void TWebConnection::ReadingBody() { Enter(TPhase::Body); }
void TWebConnection::Working() { Enter(TPhase::Working); }

bool TWebConnection::Overdue(std::chrono::steady_clock::time_point now) const {
  using std::chrono::steady_clock;
  const auto since = [&](const std::atomic<int64_t>& ticks) {
    return now - steady_clock::time_point(steady_clock::duration(ticks.load()));
  };
  switch (Phase.load()) {
    case TPhase::Idle: return since(PhaseStart) > Limits.IdleTimeout;
    case TPhase::Header: return since(PhaseStart) > Limits.HeaderTimeout;
    case TPhase::Body: return since(Progress) > Limits.StallTimeout;
    case TPhase::Working: return Writing.load() && since(Progress) > Limits.StallTimeout;
  }
  return false;
}

std::optional<std::chrono::steady_clock::time_point> TWebConnection::IdleSince() const {
  if (Phase.load() != TPhase::Idle) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(PhaseStart.load()));
}

void TWebConnection::Write(std::string_view bytes) { asio::write(Stream, asio::buffer(bytes.data(), bytes.size())); }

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

void TWebConnection::Shutdown() {
  Closed = true;
  boost::system::error_code ec;
  Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
}

}  // namespace kestrova
