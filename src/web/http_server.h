#pragma once
// The HTTP server component: listens on all local addresses, one thread per connection, reads
// each request, hands it to OnCommandGet (HEAD, GET, POST) or OnCommandOther (every other
// method) and writes the answer the handler filled in.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/beast/http/message.hpp>

#include "access/peer_filter.h"
#include "web/web_connection.h"
#include "web/web_request.h"

namespace kestrova {

// The request as handlers see it, from a parsed request header, its body and its peer.
TWebRequest MakeRequest(const boost::beast::http::request_header<>& header, std::string body,
                        const std::string& remoteAddress, uint16_t remotePort);

class THTTPServer {
 public:
  using TCommandEvent = std::function<void(TWebContext&, TWebRequest&, TWebResponse&)>;

  THTTPServer();
  ~THTTPServer();
  THTTPServer(const THTTPServer&) = delete;
  THTTPServer& operator=(const THTTPServer&) = delete;

  TCommandEvent OnCommandGet;
  TCommandEvent OnCommandOther;
  // Judges a request from its line and headers, before any body is read. False refuses it: the
  // answer it filled in goes out and the connection closes, the body unread. It may lower the
  // body's bound.
  std::function<bool(TWebContext&, const TWebRequest&, TWebResponse&, uint64_t& bodyLimit)> OnRequestHead;
  // Hands a request to OnCommandGet (HEAD, GET, POST) or OnCommandOther (every other method).
  void RunEvent(TWebContext& context, TWebRequest& request, TWebResponse& response) const;
  // Read by connection threads; change only while the server is stopped.
  TServerLimits Limits;
  TPeerFilter PeerFilter;

  // Listens on port (0 picks a free one) on every local IPv4 and IPv6 address. Throws
  // std::runtime_error when already active, TListenError (system/port_claim.h) when the port
  // cannot be bound.
  void Start(uint16_t port);
  // Closes the listener and every open connection (WebSockets included) and waits for their
  // threads to end.
  void Stop();
  bool Active() const { return Running.load(); }
  uint16_t LocalPort() const { return BoundPort.load(); }
  // Connections whose thread still runs.
  size_t ConnectionCount();
  // Calls visit for every open connection, under the server's lock (keep it short).
  void ForEachConnection(const std::function<void(TWebConnection&)>& visit);
  bool Stopping() const { return StopRequested.load(); }

 private:
  struct TListener;
  struct TClient;

  void Accepted(boost::asio::ip::tcp::socket socket);
  // Ends connections past their time and drops finished ones; whether any are left.
  bool Housekeeping();
  void Serve(TClient& client);
  void Answer(TWebConnection& connection, const TWebRequest& request, TWebResponse& response, bool keepAlive);

  std::mutex StartStopLock;
  std::unique_ptr<TListener> Listener;
  std::thread ListenerThread;
  std::mutex ClientsLock;
  std::list<std::unique_ptr<TClient>> Clients;
  std::atomic<bool> Running{false};
  std::atomic<bool> StopRequested{false};
  std::atomic<uint16_t> BoundPort{0};
};

}  // namespace kestrova
