// Who the server answers and the bounds that end one connection while the rest go on.

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>
#include <thread>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "access/console_approvals.h"
#include "system/secrets.h"
#include "access/console_pairing.h"
#include "web/web_data_module.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TakeTexts;
using testing::TTestClient;

TEST(PeerFilterOnHTTPTest, ARefusedPeerIsClosedAtOnceWithoutBeingRead) {
  TCircularBuffer queue(10);
  TWebDataModule module(&queue);
  module.HTTPServer.PeerFilter.SetNetworks({*TPeerFilter::ParseNetwork("10.0.0.0/8")});
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  const std::string requests[] = {
      "GET /info.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      // A body that is announced large and never comes: nothing waits for it.
      "POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000000\r\n\r\n",
      "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}",
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request);
    TTestClient client(port);
    client.Send(request);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(client.Pending.empty());
  }
  EXPECT_EQ(module.HTTPServer.ConnectionCount(), 0u);
  EXPECT_TRUE(TakeTexts(queue, 1, 100).empty());

  module.HTTPServer.PeerFilter.SetAllowAnySender(true);
  TTestClient allowed(port);
  EXPECT_EQ(allowed.Request("GET", "/info.html").Status, 200);
}

TEST(ConnectionBoundsTest, AtTheCapTheLongestIdleConnectionMakesRoom) {
  TWebDataModule module;
  module.HTTPServer.Limits.MaxConnections = 2;
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  TTestClient first(port), second(port);
  ASSERT_EQ(first.Request("GET", "/kestrova.css").Status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(second.Request("GET", "/kestrova.css").Status, 200);
  TTestClient third(port);
  EXPECT_EQ(third.Request("GET", "/kestrova.js").Status, 200);
  EXPECT_TRUE(first.WaitClosed());  // it had waited longest
  EXPECT_EQ(second.Request("GET", "/kestrova.js").Status, 200);
  for (int i = 0; i < 100 && module.HTTPServer.ConnectionCount() > 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  second.Send("GET /nothing HTTP/1.1\r\n\r\n");  // 404 closes it
  EXPECT_EQ(second.ReadResponse().Status, 404);
  EXPECT_TRUE(second.WaitClosed());
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    TTestClient fourth(port, 1000);
    try {
      served = fourth.Request("GET", "/kestrova.css").Status == 200;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  EXPECT_TRUE(served);
}

TEST(ConnectionBoundsTest, IdleConnectionsAreClosedBusyOnesStay) {
  TCircularBuffer queue(10);
  TWebDataModule module(&queue);
  module.HTTPServer.Limits.IdleTimeout = std::chrono::milliseconds(600);
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  TTestClient silent(port, 5000);
  TTestClient busy(port, 5000);
  TTestClient socket(port, 5000);
  ASSERT_EQ(socket.Upgrade().Status, 101);
  const auto start = std::chrono::steady_clock::now();
  // Busy connections keep sending well within the time-out for more than two time-outs.
  for (int i = 0; i < 14; ++i) {
    ASSERT_EQ(busy.Request("GET", "/kestrova.css").Status, 200);
    ASSERT_TRUE(socket.Send(TTestClient::Frame(1, "tick")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(TakeTexts(queue, 10).size(), 10u);  // the queue keeps the newest ten
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_TRUE(silent.WaitClosed());
  EXPECT_EQ(busy.Request("GET", "/kestrova.css").Status, 200);
  // A WebSocket that goes quiet ends the same way.
  EXPECT_TRUE(socket.WaitClosed());
}

TEST(ConnectionBoundsTest, SlowSendersAreClosedAtTheirDeadlineWhateverTheyTrickle) {
  TWebDataModule module;
  module.HTTPServer.Limits.HeaderTimeout = std::chrono::milliseconds(400);
  module.HTTPServer.Limits.BodyTimeout = std::chrono::milliseconds(400);
  module.HTTPServer.Limits.RateGrace = std::chrono::milliseconds(400);
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  struct TCase {
    const char* Name;
    std::string First;  // sent at once
    std::string Drip;   // then one byte of it every 50 ms
  };
  const std::string upload = "POST /api/images HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 100000\r\n\r\n";
  const TCase cases[] = {
      // Every byte would once have refreshed the idle time: the header must be whole in time.
      {"a header sent a byte at a time", "", "GET /kestrova.css HTTP/1.1\r\nX-Slow: " + std::string(200, 'a')},
      {"a body that stops", "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{}", ""},
      // Each byte was once progress enough: a body held in memory must be whole by its deadline.
      {"a body that trickles", "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n",
       std::string(100, 'x')},
      // 20 bytes a second: far below the rate an upload must keep after its grace.
      {"an upload that trickles", upload, "--x\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.jpg\"\r\n\r\n" +
                                              std::string(400, 'j')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestClient client(port, 100);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Send(c.First));
    bool closed = false;
    for (size_t i = 0; !closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(5); ++i) {
      if (i < c.Drip.size() && !client.Send(c.Drip.substr(i, 1))) closed = true;
      if (!closed) closed = client.WaitClosed();
      if (!client.Pending.empty()) break;  // an answer: not what this case is about
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(client.Pending.empty()) << client.Pending;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// An answer the client does not read keeps its place only while it moves at the minimum rate.
TEST(ConnectionBoundsTest, AnAnswerNobodyReadsEndsOthersAreServed) {
  const std::string big(24 * 1024 * 1024, 'v');
  TWebDataModule module;
  module.HTTPServer.Limits.RateGrace = std::chrono::milliseconds(300);
  // Loopback buffers take megabytes at once; a high rate makes the stall show soon.
  module.HTTPServer.Limits.MinBytesPerSecond = 32 * 1024 * 1024;
  module.Dispatcher.AddEventRoute("/t/big", [&big](TWebContext&, TWebRequest&, TWebResponse& r) { r.SetText(big); },
                                  THTTPCommand::hcGET);
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  // The header of a 24 MB answer can take a while on a busy machine; the reader then reads no more.
  TTestClient reader(port);
  ASSERT_TRUE(reader.Send("GET /t/big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(reader.ReadResponse(true).Status, 200);  // the header and the start of the body came
  for (int i = 0; i < 100 && module.HTTPServer.ConnectionCount() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(module.HTTPServer.ConnectionCount(), 0u);
  EXPECT_EQ(TTestClient(port).Request("GET", "/kestrova.css").Status, 200);
}

TEST(ConnectionBoundsTest, OneAddressCannotTakeEveryPlace) {
  TWebDataModule module;
  module.HTTPServer.Limits.MaxConnectionsPerPeer = 3;
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  std::vector<std::unique_ptr<TTestClient>> mine;
  for (int i = 0; i < 3; ++i) {
    mine.push_back(std::make_unique<TTestClient>(port, 1000, "127.0.0.3"));
    ASSERT_EQ(mine.back()->Request("GET", "/kestrova.css").Status, 200);
  }
  TTestClient fourth(port, 1000, "127.0.0.3");
  EXPECT_TRUE(fourth.WaitClosed());
  TTestClient other(port, 1000, "127.0.0.4");
  EXPECT_EQ(other.Request("GET", "/kestrova.css").Status, 200);
}

// 500 sockets from one address, idle or sending a header byte now and then, with the program's
// own limits: a console at another address is still answered at once.
TEST(ConnectionBoundsTest, FiveHundredIdleOrSlowSocketsDoNotLockOthersOut) {
  TWebDataModule module;
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slowloris" : "idle");
    std::vector<std::unique_ptr<TTestClient>> crowd;
    for (int i = 0; i < 500; ++i) {
      crowd.push_back(std::make_unique<TTestClient>(port, 50, "127.0.0.5"));
      if (slow) crowd.back()->Send("G");
    }
    if (slow)
      for (auto& c : crowd) c->Send("E");
    const auto start = std::chrono::steady_clock::now();
    TTestClient console(port, 3000, "127.0.0.6");
    EXPECT_EQ(console.Request("GET", "/kestrova.css").Status, 200);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ::testing::Test::RecordProperty(slow ? "answered_beside_slow_us" : "answered_beside_idle_us",
                                    static_cast<int>(took.count()));
    std::printf("answered beside 500 %s sockets in %lld us\n", slow ? "slow" : "idle",
                static_cast<long long>(took.count()));
  }
}

TEST(ConnectionBoundsTest, ABodyPastTheBoundEndsThatConnection) {
  // A body held in memory (anything but an upload) has its own bound, far below an upload's.
  struct TCase {
    uint64_t MaxBodySize;
    const char* Framing;  // sent without the body: the length alone is past the bound
    const char* FirstChunk;
  };
  const TCase cases[] = {
      {1000, "Content-Length: 2000", ""},
      {TServerLimits().MaxBodySize, "Content-Length: 2097152", ""},
      {TServerLimits().MaxBodySize, "Transfer-Encoding: chunked", "200000\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Framing);
    TWebDataModule module;
    module.HTTPServer.Limits.MaxBodySize = c.MaxBodySize;
    module.HTTPServer.Start(0);
    const uint16_t port = module.HTTPServer.LocalPort();
    TTestClient client(port);
    ASSERT_TRUE(client.Send(std::string("POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n") +
                            c.Framing + "\r\n\r\n" + c.FirstChunk));
    EXPECT_EQ(client.ReadResponse().Status, 413);
    EXPECT_TRUE(client.WaitClosed());
    TTestClient other(port);
    EXPECT_EQ(other.Request("POST", "/button", "Content-Type: application/x-www-form-urlencoded\r\n",
                            std::string(1000, 'x')).Status, 200);
  }
}

TEST(ConnectionBoundsTest, AHandlerSeesWhenItsClientIsGone) {
  TWebDataModule module;
  std::atomic<int> stage{0};
  std::atomic<bool> goneWhileThere{true}, goneAfterClose{false};
  module.Dispatcher.AddEventRoute("/t/long", [&](TWebContext& context, TWebRequest&, TWebResponse&) {
    goneWhileThere = context.Connection.PeerGone();
    stage = 1;
    for (int i = 0; i < 500 && stage.load() != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 200 && !context.Connection.PeerGone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    goneAfterClose = context.Connection.PeerGone();
    stage = 3;
  }, THTTPCommand::hcUnknown);
  module.HTTPServer.Start(0);
  {
    TTestClient client(module.HTTPServer.LocalPort());
    // A second request waits behind the first: unread bytes are no sign of a gone client.
    ASSERT_TRUE(client.Send("GET /t/long HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /x HTTP/1.1\r\n"));
    for (int i = 0; i < 500 && stage.load() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stage = 2;
  for (int i = 0; i < 500 && stage.load() != 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(goneWhileThere.load());
  EXPECT_TRUE(goneAfterClose.load());
}

TEST(ConnectionBoundsTest, AMalformedRequestGetsBadRequest) {
  TCircularBuffer queue(10);
  TWebDataModule module(&queue);
  module.HTTPServer.Start(0);
  const std::string hidden = "GET /button HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const char* const framings[] = {
      "NOT A REQUEST\r\n\r\n",
      // A body whose framing a proxy in front would read otherwise: the rest must not become the
      // next request.
      "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n",
      "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n",
      "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n",
  };
  for (const char* request : framings) {
    SCOPED_TRACE(request);
    TTestClient client(module.HTTPServer.LocalPort());
    ASSERT_TRUE(client.Send(std::string(request) + hidden));
    EXPECT_EQ(client.ReadResponse().Status, 400);
    EXPECT_TRUE(client.WaitClosed());
  }
  // A chunked body is read as one.
  TTestClient client(module.HTTPServer.LocalPort());
  ASSERT_TRUE(client.Send("POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
                          "2\r\n{}\r\n0\r\n\r\n"));
  EXPECT_EQ(client.ReadResponse().Status, 200);
  std::string text;
  EXPECT_TRUE(queue.Pop(text));
  EXPECT_EQ(text, "{}");
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The server as the program runs it: pairing on, one console paired with Token.
struct TPairedServer {
  explicit TPairedServer(bool requirePairing) : Pairing(Approvals), Module(&Queue) {
    Approvals.AddBrowser("127.0.0.30 (Wii U)", Sha256Hex(Token));
    Module.Pairing = &Pairing;
    Module.RequirePairing = requirePairing;
    Module.HTTPServer.Start(0);
    Port = Module.HTTPServer.LocalPort();
  }
  static constexpr const char* Token = "00112233445566778899aabbccddeeff";
  TCircularBuffer Queue{1000};
  TConsoleApprovals Approvals;
  TConsolePairing Pairing;
  TWebDataModule Module;  // its server goes first
  uint16_t Port = 0;
};

// Four addresses each fill their share of places with posts whose bodies never come; another
// console posts its input a byte at a time. A fifth address is still answered at once.
TEST(ConnectionBoundsTest, SlowBodiesFromFourAddressesDoNotLockOutAFifth) {
  for (const bool pairing : {true, false}) {
    SCOPED_TRACE(pairing ? "pairing on" : "pairing off");
    TPairedServer server(pairing);
    std::vector<std::unique_ptr<TTestClient>> crowd;
    for (int address = 0; address < 4; ++address)
      for (int i = 0; i < 16; ++i) {
        const std::string from = "127.0.0." + std::to_string(11 + address);
        crowd.push_back(std::make_unique<TTestClient>(server.Port, 50, from.c_str()));
        crowd.back()->Send("POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n{");
      }
    if (pairing) {
      // Refused at their headers: nothing of theirs is read or held. (Every one is answered before
      // the next connection comes: at the cap, one whose header was still unread would make room.)
      for (auto& client : crowd) {
        client->SetTimeout(3000);
        EXPECT_EQ(client->ReadResponse().Status, 403);
      }
    }
    TTestClient trickle(server.Port, 50, "127.0.0.30");
    trickle.Send(std::string("POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: kestrova_console=") +
                 TPairedServer::Token + "\r\nContent-Length: 1000\r\n\r\n{");
    if (!pairing) {
      // The crowd holds every place, waiting for its bodies.
      const size_t cap = server.Module.HTTPServer.Limits.MaxConnections;
      for (int i = 0; i < 500 && server.Module.HTTPServer.ConnectionCount() < cap; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_GE(server.Module.HTTPServer.ConnectionCount(), cap);
    }
    const auto start = std::chrono::steady_clock::now();
    // The receive time-out is the bound: an answer later than a second fails.
    TTestClient fifth(server.Port, 1000, "127.0.0.16");
    EXPECT_EQ(fifth.Request("GET", "/kestrova.css").Status, 200);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%s: a fifth address answered in %lld us\n", pairing ? "pairing on" : "pairing off",
                static_cast<long long>(took.count()));
  }
}

// Strangers that connect and go again as fast as they can never push out a console that sends.
TEST(ConnectionBoundsTest, ALiveWebSocketSurvivesChurningAddresses) {
  for (const bool pairing : {true, false}) {
    SCOPED_TRACE(pairing ? "pairing on" : "pairing off");
    TPairedServer server(pairing);
    server.Module.HTTPServer.Limits.MaxConnections = 8;
    TTestClient console(server.Port, 2000, "127.0.0.30");
    ASSERT_EQ(console.Upgrade("/", std::string("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: kestrova_console=") +
                                       TPairedServer::Token + "\r\n")
                  .Status,
              101);
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int address = 0; address < 4; ++address)
      churners.emplace_back([&, address] {
        const std::string from = "127.0.0." + std::to_string(40 + address);
        std::vector<std::unique_ptr<TTestClient>> open;
        while (!stop.load()) {
          try {
            open.push_back(std::make_unique<TTestClient>(server.Port, 20, from.c_str()));
          } catch (const std::exception&) {
          }
          if (open.size() > 4) open.erase(open.begin());
        }
      });
    bool alive = true;
    for (int i = 0; i < 100 && alive; ++i) {
      alive = console.Send(TTestClient::Frame(1, "tick " + std::to_string(i)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& t : churners) t.join();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(console.NothingArrives());  // not closed
    std::vector<std::string> texts;
    std::string text;
    while (server.Queue.Pop(text)) texts.push_back(text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "tick 99");
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A TCP connection from one IPv6 address to [fd00:77::1]:port with an HTTP GET; true when answered
// 200. The connection stays open (in open), so that it counts against its network.
bool AnsweredFromV6(const char* from, uint16_t port, std::vector<int>& open) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  open.push_back(fd);
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in6 local{}, server{};
  local.sin6_family = server.sin6_family = AF_INET6;
  inet_pton(AF_INET6, from, &local.sin6_addr);
  inet_pton(AF_INET6, "fd00:77::1", &server.sin6_addr);
  server.sin6_port = htons(port);
  std::string got;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
    const std::string request = "GET /kestrova.css HTTP/1.1\r\nHost: [fd00:77::1]\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[64];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) got.assign(buffer, static_cast<size_t>(n));
  }
  return got.rfind("HTTP/1.1 200", 0) == 0;
}

// A host that may take any address of its /64 counts once: its addresses share the places of one.
TEST(ConnectionBoundsTest, AnIpv6NetworkOfSixtyFourBitsSharesThePlacesOfOneAddress) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  std::string skipped;
  // The namespace is this thread's alone; the server's threads, started from it, share it.
  std::thread inside([&] {
    if (unshare(CLONE_NEWNET) != 0 || !RunQuietly("ip link set lo up")) {
      skipped = "no network namespace";
      return;
    }
    for (const char* address : {"fd00:77::1", "fd00:77::2", "fd00:77::3", "fd00:77::4", "fd00:77::5", "fd00:78::2"})
      if (!RunQuietly(std::string("ip -6 addr add ") + address + "/64 dev lo nodad")) {
        skipped = "no IPv6 addresses";
        return;
      }
    TWebDataModule module;
    module.HTTPServer.Limits.MaxConnectionsPerPeer = 3;
    module.HTTPServer.Start(0);
    const uint16_t port = module.HTTPServer.LocalPort();
    std::vector<int> open;
    EXPECT_TRUE(AnsweredFromV6("fd00:77::2", port, open));
    EXPECT_TRUE(AnsweredFromV6("fd00:77::3", port, open));
    EXPECT_TRUE(AnsweredFromV6("fd00:77::4", port, open));
    EXPECT_FALSE(AnsweredFromV6("fd00:77::5", port, open));  // a fourth address, but the same /64
    EXPECT_TRUE(AnsweredFromV6("fd00:78::2", port, open));   // another network
    for (const int fd : open) ::close(fd);
  });
  inside.join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace kestrova
