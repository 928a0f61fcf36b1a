// Who the server answers and the bounds that end one connection while the rest go on.

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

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
  module.HTTPServer.Limits.StallTimeout = std::chrono::milliseconds(400);
  module.HTTPServer.Start(0);
  const uint16_t port = module.HTTPServer.LocalPort();
  struct TCase {
    const char* Name;
    std::string First;  // sent at once
    std::string Drip;   // then one byte of it every 50 ms
  };
  const TCase cases[] = {
      // Every byte would once have refreshed the idle time: the header must be whole in time.
      {"a header sent a byte at a time", "", "GET /kestrova.css HTTP/1.1\r\nX-Slow: " + std::string(200, 'a')},
      {"a body that stops", "POST /button HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{}", ""},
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
