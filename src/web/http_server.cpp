#include "web/http_server.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "system/port_claim.h"
#include "web/form_decoding.h"
#include "text/ascii_case.h"

namespace kestrova {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

struct THTTPServer::TListener {
  // Connection sockets live here: an io_context that never runs. Sockets register with their
  // io_context's reactor, and one that runs would wake up on every request of every connection.
  // Declared first so that it outlives Io, whose pending accept holds a socket of it.
  asio::io_context ConnectionIo;
  asio::io_context Io;
  tcp::acceptor Acceptor{Io};
  asio::steady_timer Timer{Io};
  std::chrono::milliseconds Interval{1000};
  // The connections are looked after while there are any: an idle server does not wake up.
  std::function<void()> Tick;
  bool Ticking = false;  // the listener thread's own
};

struct THTTPServer::TClient {
  std::unique_ptr<TWebConnection> Connection;
  std::thread Thread;
  std::atomic<bool> Done{false};
};

namespace {

// RFC 9112 6.3: a request whose last transfer coding is not chunked has no length a server can
// know, and reading it any other way than a proxy in front does lets one request hide another.
bool FramingIsKnown(const http::fields& fields) {
  const auto [first, end] = fields.equal_range(http::field::transfer_encoding);
  if (first == end) return true;
  std::string last;
  for (auto field = first; field != end; ++field)
    for (const auto& coding : http::token_list(field->value())) last = std::string(coding);
  return EqualsIgnoringCase(last, "chunked");
}

bool IsNoBodyStatus(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// what in lower case.
bool ContainsNoCase(std::string_view text, std::string_view what) {
  return AsciiLower(text).find(what) != std::string::npos;
}

// An answer with the status line every answer has: HTTP/1.1 whatever the request's version, and
// the reason phrase given or the usual one.
template <class Body>
http::response<Body> StartAnswer(int status, std::string_view reason = {}) {
  http::response<Body> answer;
  answer.version(11);
  answer.result(static_cast<unsigned>(status));
  const std::string_view wanted = reason.empty() ? ReasonPhrase(status) : reason;
  // Beast knows most phrases itself; storing one costs an allocation.
  if (wanted != http::obsolete_reason(answer.result())) answer.reason(wanted);
  return answer;
}

// A short plain answer for requests that never reach a handler (bad request, too large).
void AnswerPlain(TWebConnection& connection, int status) {
  auto answer = StartAnswer<http::string_body>(status);
  answer.set(http::field::connection, "close");
  answer.set(http::field::content_type, "text/html; charset=utf-8");
  answer.body() = "<HTML><BODY><B>" + std::to_string(status) + " " + std::string(ReasonPhrase(status)) +
                  "</B></BODY></HTML>";
  answer.prepare_payload();
  http::write(connection.Stream, answer);
}

// Uploads are read as their handler goes; every other body arrives whole.
bool IsStreamedBody(std::string_view contentType) {
  constexpr std::string_view kMultipart = "multipart/form-data";
  return EqualsIgnoringCase(TrimAscii(contentType, " \t").substr(0, kMultipart.size()), kMultipart);
}

using TRequestParser = http::request_parser<http::buffer_body>;

// The body of the request being read, pulled as it is wanted. The first read sends "100
// Continue" to a client that waits for it. Errors are kept: the answer then says what failed.
class TConnectionBody : public TBodyReader {
 public:
  TConnectionBody(TWebConnection& connection, TRequestParser& parser) : Connection(connection), Parser(parser) {}

  size_t Read(char* buffer, size_t size) override {
    if (Error) throw boost::system::system_error(Error);
    if (Parser.is_done()) return 0;
    try {
      if (!ContinueSent) {
        ContinueSent = true;
        if (ContainsExpectContinue()) {
          const auto goOn = StartAnswer<http::empty_body>(100);
          http::write(Connection.Stream, goOn);
        }
      }
      Connection.ReadingBody();
      for (;;) {
        auto& body = Parser.get().body();
        body.data = buffer;
        body.size = size;
        boost::system::error_code ec;
        http::read_some(Connection.Stream, Connection.Buffer, Parser, ec);
        if (ec == http::error::need_buffer) ec = {};
        if (ec) throw boost::system::system_error(ec);
        const size_t got = size - body.size;
        if (got > 0 || Parser.is_done()) {
          Connection.Working();
          return got;
        }
      }
    } catch (const boost::system::system_error& error) {
      Error = error.code();
      Connection.Working();
      throw;
    }
  }

  // The whole body as text; Error tells whether it is all there.
  std::string ReadAll() {
    std::string text;
    ReadRest(&text);
    return text;
  }

  // Reads what a handler left unread and drops it, so that the next request starts in step.
  void Skip() { ReadRest(nullptr); }

  boost::system::error_code Error;

 private:
  void ReadRest(std::string* keep) {
    if (Parser.is_done() || Error) return;
    // On the stack: input posts come many times a second. The parser takes the bytes from the
    // connection's buffer, so a small piece costs no extra reads from the socket.
    char chunk[16 * 1024];
    try {
      while (const size_t got = Read(chunk, sizeof chunk))
        if (keep) keep->append(chunk, got);
    } catch (const boost::system::system_error&) {
      // Kept in Error.
    }
  }

  bool ContainsExpectContinue() const {
    return ContainsNoCase(std::string(Parser.get()[http::field::expect]), "100-continue");
  }

  TWebConnection& Connection;
  TRequestParser& Parser;
  bool ContinueSent = false;
};

// The answer to a request that failed while being read, if the client can still be told.
void AnswerReadError(TWebConnection& connection, const boost::system::error_code& ec) {
  if (ec == http::error::body_limit)
    AnswerPlain(connection, 413);
  else if (ec == http::error::header_limit)
    AnswerPlain(connection, 431);
  else if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message && connection.Connected())
    AnswerPlain(connection, 400);
}

}  // namespace

TWebRequest MakeRequest(const http::request_header<>& message, std::string body, const std::string& remoteAddress,
                        uint16_t remotePort) {
  TWebRequest request;
  request.Method = std::string(message.method_string());
  request.Command = CommandFromMethod(request.Method);
  request.Target = std::string(message.target());
  const size_t question = request.Target.find('?');
  request.Path = request.Target.substr(0, question);
  if (question != std::string::npos) request.Query = request.Target.substr(question + 1);
  request.Document = PercentDecode(request.Path);
  request.VersionMajor = static_cast<int>(message.version() / 10);
  request.VersionMinor = static_cast<int>(message.version() % 10);
  const auto fields = static_cast<size_t>(std::distance(message.begin(), message.end()));
  request.RawHeaders.reserve(fields);
  request.Headers.reserve(fields);
  for (const auto& field : message) {
    std::string name(field.name_string());
    std::string value(field.value());
    request.RawHeaders.push_back(name + ": " + value);
    request.Headers.emplace_back(std::move(name), std::move(value));
  }
  request.UserAgent = std::string(message[http::field::user_agent]);
  request.ContentType = std::string(message[http::field::content_type]);
  request.Body = std::move(body);
  request.RemoteAddress = remoteAddress;
  request.RemotePort = remotePort;
  return request;
}

void THTTPServer::RunEvent(TWebContext& context, TWebRequest& request, TWebResponse& response) const {
  const auto command = request.Command;
  const bool get = command == THTTPCommand::hcHEAD || command == THTTPCommand::hcGET || command == THTTPCommand::hcPOST;
  const TCommandEvent& event = get ? OnCommandGet : OnCommandOther;
  if (event) event(context, request, response);
}

THTTPServer::THTTPServer() = default;

THTTPServer::~THTTPServer() { Stop(); }

void THTTPServer::Start(uint16_t port) {
  std::lock_guard<std::mutex> lock(StartStopLock);
  if (Running.load()) throw std::runtime_error("The HTTP server is already active");
  auto listener = std::make_unique<TListener>();
  auto& acceptor = listener->Acceptor;
  boost::system::error_code ec;
  // One dual-stack socket for IPv6 and IPv4; IPv4 alone where the system has no IPv6.
  acceptor.open(tcp::v6(), ec);
  if (!ec) acceptor.set_option(asio::ip::v6_only(false), ec);
  if (!ec) ClaimPort(acceptor, ec);
  if (!ec) acceptor.bind(tcp::endpoint(tcp::v6(), port), ec);
  if (ec && ec != asio::error::address_in_use && ec != asio::error::access_denied) {
    boost::system::error_code closeError;
    acceptor.close(closeError);
    ec.clear();
    acceptor.open(tcp::v4(), ec);
    if (!ec) ClaimPort(acceptor, ec);
    if (!ec) acceptor.bind(tcp::endpoint(tcp::v4(), port), ec);
  }
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw TListenError("Could not listen on port " + std::to_string(port) + ": " + ec.message(), ec);
  BoundPort = acceptor.local_endpoint().port();
  const auto shortest = std::min({Limits.IdleTimeout, Limits.HeaderTimeout, Limits.BodyTimeout, Limits.RateGrace});
  listener->Interval = std::clamp(shortest / 4, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));

  StopRequested = false;
  Listener = std::move(listener);
  TListener* l = Listener.get();
  // Accepting is asynchronous so that Stop can end it by stopping the io_context.
  auto accept = std::make_shared<std::function<void()>>();
  *accept = [this, l, weak = std::weak_ptr<std::function<void()>>(accept)] {
    // Straight into a socket of the idle context: handing an accepted socket over with release()
    // fails on Windows.
    l->Acceptor.async_accept(l->ConnectionIo, [this, l, weak](const boost::system::error_code& error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      if (!error) {
        Accepted(std::move(socket));
        if (!l->Ticking) {
          l->Ticking = true;
          l->Tick();
        }
      }
      if (auto next = weak.lock()) (*next)();
    });
  };
  l->Tick = [this, l] {
    l->Timer.expires_after(l->Interval);
    l->Timer.async_wait([this, l](const boost::system::error_code& error) {
      if (error) return;
      if (Housekeeping())
        l->Tick();
      else
        l->Ticking = false;
    });
  };
  (*accept)();
  ListenerThread = std::thread([l, accept] { l->Io.run(); });
  Running = true;
}

void THTTPServer::Stop() {
  std::lock_guard<std::mutex> lock(StartStopLock);
  if (!Listener) return;
  StopRequested = true;
  Listener->Io.stop();
  if (ListenerThread.joinable()) ListenerThread.join();
  boost::system::error_code ec;
  Listener->Acceptor.close(ec);
  // The listener thread has ended, so nothing adds clients any more.
  std::list<std::unique_ptr<TClient>> clients;
  {
    std::lock_guard<std::mutex> clientsLock(ClientsLock);
    for (auto& client : Clients) client->Connection->Shutdown();
    clients.swap(Clients);
  }
  for (auto& client : clients)
    if (client->Thread.joinable()) client->Thread.join();
  clients.clear();
  Listener.reset();
  BoundPort = 0;
  Running = false;
}

size_t THTTPServer::ConnectionCount() {
  std::lock_guard<std::mutex> lock(ClientsLock);
  return static_cast<size_t>(std::count_if(Clients.begin(), Clients.end(), [](const auto& c) { return !c->Done.load(); }));
}

void THTTPServer::Accepted(tcp::socket socket) {
  // A peer outside the allowed networks is closed at once: no thread, no slot, nothing read.
  boost::system::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  const auto peer = Unmapped(remote.address());
  if (ec || !PeerFilter.Allows(peer)) {
    socket.close(ec);
    return;
  }
  Housekeeping();
  std::lock_guard<std::mutex> lock(ClientsLock);
  size_t live = 0, fromPeer = 0, fromNetwork = 0;
  TWebConnection* longestWaiting = nullptr;
  std::chrono::steady_clock::time_point waitingSince{};
  for (const auto& client : Clients) {
    if (client->Done.load()) continue;
    ++live;
    const TWebConnection& other = *client->Connection;
    if (other.PeerAddress == peer) ++fromPeer;
    if (peer.is_v6() && other.PeerAddress.is_v6() && Slash64(other.PeerAddress.to_v6()) == Slash64(peer.to_v6()))
      ++fromNetwork;
    // A console that is driving the PC is never closed to make room for a stranger.
    if (other.Admitted() || !other.Connected()) continue;
    const auto since = other.WaitingSince();
    if (since && (!longestWaiting || *since < waitingSince)) {
      longestWaiting = client->Connection.get();
      waitingSince = *since;
    }
  }
  if (fromPeer >= Limits.MaxConnectionsPerPeer || fromNetwork >= Limits.MaxConnectionsPerPeer) {
    socket.close(ec);
    return;
  }
  if (live >= Limits.MaxConnections) {
    // Full: the connection that has waited longest for its request (or its body) makes room;
    // when every one is admitted or busy, the new one is closed.
    if (!longestWaiting) {
      socket.close(ec);
      return;
    }
    longestWaiting->Shutdown();
  }
  auto client = std::make_unique<TClient>();
  client->Connection = std::make_unique<TWebConnection>(std::move(socket), Limits);
  TClient* c = client.get();
  Clients.push_back(std::move(client));
  c->Thread = std::thread([this, c] {
    Serve(*c);
    c->Done = true;
  });
}

void THTTPServer::ForEachConnection(const std::function<void(TWebConnection&)>& visit) {
  std::lock_guard<std::mutex> lock(ClientsLock);
  for (const auto& client : Clients)
    if (!client->Done.load()) visit(*client->Connection);
}

bool THTTPServer::Housekeeping() {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(ClientsLock);
  for (auto it = Clients.begin(); it != Clients.end();) {
    TClient& client = **it;
    if (client.Done.load()) {
      if (client.Thread.joinable()) client.Thread.join();
      it = Clients.erase(it);
      continue;
    }
    if (client.Connection->Overdue(now)) client.Connection->Shutdown();
    ++it;
  }
  return !Clients.empty();
}

void THTTPServer::Serve(TClient& client) {
  TWebConnection& connection = *client.Connection;
  try {
    while (!StopRequested.load() && connection.Connected()) {
      TRequestParser parser;
      parser.body_limit(Limits.MaxBodySize);
      parser.header_limit(64 * 1024);
      boost::system::error_code ec;
      connection.AwaitRequest();
      http::read_header(connection.Stream, connection.Buffer, parser, ec);
      connection.Working();
      if (ec) {
        // A client that went away is normal; a malformed or oversized request is told why.
        AnswerReadError(connection, ec);
        break;
      }
      auto& message = parser.get();
      if (!FramingIsKnown(message)) {
        AnswerPlain(connection, 400);
        break;
      }
      const bool keepAlive = message.keep_alive();
      TWebRequest request = MakeRequest(message, {}, connection.RemoteAddress, connection.RemotePort);
      TWebContext context{connection, &message};
      // Judged before a byte of the body is read: a refused request cannot hold its place by
      // sending slowly.
      uint64_t bodyLimit = Limits.MaxBodySize;
      if (OnRequestHead) {
        TWebResponse refusal;
        if (!OnRequestHead(context, request, refusal, bodyLimit)) {
          refusal.CloseConnection = true;
          Answer(connection, request, refusal, false);
          connection.Linger();
          break;
        }
      }
      TConnectionBody body(connection, parser);
      const bool streamed = IsStreamedBody(message[http::field::content_type]);
      const bool hasBody = parser.chunked() || parser.content_length().value_or(0) > 0;
      if (hasBody) connection.BeginBody(streamed);
      if (!streamed) {
        // Only uploads may be large: a body held in memory has its own, smaller bound.
        const uint64_t bound = std::min({bodyLimit, Limits.MaxBodySize, Limits.MaxBufferedBody});
        if (parser.content_length().value_or(0) > bound) {
          AnswerPlain(connection, 413);
          connection.Linger();
          break;
        }
        parser.body_limit(bound);
        request.Body = body.ReadAll();
        if (body.Error) {
          AnswerReadError(connection, body.Error);
          break;
        }
      } else {
        if (parser.content_length().value_or(0) > bodyLimit) {
          AnswerPlain(connection, 413);
          connection.Linger();
          break;
        }
        parser.body_limit(std::min(bodyLimit, Limits.MaxBodySize));
        request.BodyStream = &body;
      }
      TWebResponse response;
      try {
        RunEvent(context, request, response);
      } catch (const std::exception& error) {
        if (response.Detached) break;
        response = TWebResponse{};
        response.ResponseNo = 500;
        response.CharSet = "utf-8";
        response.SetText(error.what());
      }
      if (response.Detached) break;
      body.Skip();
      if (body.Error) {
        AnswerReadError(connection, body.Error);
        break;
      }
      Answer(connection, request, response, keepAlive);
      if (response.CloseConnection || !keepAlive) break;
    }
  } catch (const std::exception&) {
    // The connection failed while reading or writing; nothing left to answer.
  }
  connection.Shutdown();
}

void THTTPServer::Answer(TWebConnection& connection, const TWebRequest& request, TWebResponse& response,
                         bool keepAlive) {
  const int status = response.ResponseNo;
  const bool noBody = IsNoBodyStatus(status);
  if (!response.HasContent() && !response.ContentLength && !noBody) {
    response.SetText("<HTML><BODY><B>" + std::to_string(status) + " " +
                     std::string(response.ResponseText.empty() ? ReasonPhrase(status) : response.ResponseText) +
                     "</B></BODY></HTML>");
    response.ContentType = "text/html; charset=utf-8";
  }
  if (status == 404) response.CloseConnection = true;

  std::string contentType = response.ContentType;
  if (contentType.empty()) {
    if (response.HasContent()) contentType = "text/html; charset=" + (response.CharSet.empty() ? std::string("utf-8") : response.CharSet);
  } else if (!response.CharSet.empty() && !ContainsNoCase(contentType, "charset=")) {
    contentType += "; charset=" + response.CharSet;
  }
  const uint64_t length = response.ContentLength.value_or(response.BodySize());
  const bool close = response.CloseConnection || !keepAlive;

  // The fields in the order they have always gone out. The length is set rather than left to
  // prepare_payload: a HEAD answer and a streamed body carry it too.
  const auto fill = [&](auto& answer) {
    answer.set(http::field::connection, close ? "close" : "keep-alive");
    if (!contentType.empty()) answer.set(http::field::content_type, contentType);
    if (!noBody) answer.content_length(length);
    if (!response.LastModified.empty()) answer.set(http::field::last_modified, response.LastModified);
    if (!response.Location.empty()) answer.set(http::field::location, response.Location);
    // Inserted, not set: a header may come more than once.
    for (const auto& [name, value] : response.CustomHeaders) answer.insert(name, value);
  };
  const std::string_view reason = response.ResponseText;

  const bool sendBody = !noBody && request.Command != THTTPCommand::hcHEAD;
  if (!sendBody || !response.HasContent()) {
    auto answer = StartAnswer<http::empty_body>(status, reason);
    fill(answer);
    http::write(connection.Stream, answer);
    return;
  }
  // Header and body leave in one call where the socket takes them (Beast gathers both).
  if (auto* text = std::get_if<std::string>(&response.Content)) {
    auto answer = StartAnswer<http::string_body>(status, reason);
    fill(answer);
    answer.body() = std::move(*text);
    http::write(connection.Stream, answer);
  } else if (auto* bytes = std::get_if<std::span<const unsigned char>>(&response.Content)) {
    auto answer = StartAnswer<http::span_body<const unsigned char>>(status, reason);
    fill(answer);
    answer.body() = *bytes;
    http::write(connection.Stream, answer);
  } else if (auto* body = std::get_if<TStreamBody>(&response.Content)) {
    // A file is sent a piece at a time through one buffer, whatever its size.
    auto answer = StartAnswer<http::buffer_body>(status, reason);
    fill(answer);
    http::response_serializer<http::buffer_body> serializer(answer);
    std::istream& in = *body->Stream;
    in.seekg(static_cast<std::streamoff>(body->Offset));
    std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(body->Length, 64 * 1024)));
    uint64_t left = body->Length;
    do {
      size_t got = 0;
      if (left > 0) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size())));
        got = static_cast<size_t>(in.gcount());
        // A file that shrank while being sent cannot fill the promised length: end the connection.
        if (got == 0) throw std::runtime_error("The body stream ended early");
        left -= got;
      }
      answer.body().data = got > 0 ? chunk.data() : nullptr;
      answer.body().size = got;
      answer.body().more = left > 0;
      boost::system::error_code ec;
      // The header goes out with the first piece; need_buffer asks for the next one.
      http::write(connection.Stream, serializer, ec);
      if (ec && ec != http::error::need_buffer) throw boost::system::system_error(ec);
    } while (left > 0);
  }
}

}  // namespace kestrova
