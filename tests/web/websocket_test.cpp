// The WebSocket endpoint over real sockets: handshake, frame reading and how connections end.

#include "web/websocket.h"

#include <gtest/gtest.h>

#include "intake/request_meter.h"
#include "web/web_data_module.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TakeTexts;
using testing::TTestClient;

// The search works on the raw header lines. Blanks around the key are stripped and its own letter
// case is kept, since the accept value is computed from it; a missing key gives nullopt, which is
// different from an empty one.
TEST(FindWebSocketKeyTest, TakesTheFirstKeyLineInAnyLetterCase) {
  struct Case {
    std::vector<std::string> Lines;
    std::optional<std::string> Key;
  };
  const Case cases[] = {
      {{"Host: x", "Sec-WebSocket-Key: abcDEF=="}, "abcDEF=="},
      {{"SEC-WEBSOCKET-KEY:   MixedCase==  "}, "MixedCase=="},
      {{"sec-websocket-key:tight"}, "tight"},
      {{"Sec-WebSocket-Key: first", "Sec-WebSocket-Key: second"}, "first"},
      {{"Sec-WebSocket-Keys: x"}, std::nullopt},  // a different header name that begins alike
      {{"Sec-WebSocket-Version: 13", "Upgrade: websocket"}, std::nullopt},
  };
  for (const auto& c : cases) {
    TWebRequest request;
    request.RawHeaders = c.Lines;
    EXPECT_EQ(FindWebSocketKey(request), c.Key) << c.Lines.front();
  }
}

// Text messages received on a WebSocket end up in Queue, from where TakeTexts fetches them in
// order of arrival. That is how these tests see what the server made of a frame.
class WebSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { Module.HTTPServer.Start(0); }
  uint16_t Port() const { return Module.HTTPServer.LocalPort(); }
  // An open WebSocket on path.
  std::unique_ptr<TTestClient> Open(const std::string& path = "/") {
    auto client = std::make_unique<TTestClient>(Port());
    const auto answer = client->Upgrade(path);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(answer.Status, 101);
    return client;
  }

  // Declared before Module, which keeps a pointer to it, so that it is destroyed after it.
  TCircularBuffer Queue{10};
  TWebDataModule Module{&Queue};
};

TEST_F(WebSocketTest, HandshakeAnswersWithExactlyTheUpgradeHeaders) {
  TTestClient client(Port());
  // The mixed letter case and the extra blanks on both sides must not change the result: the
  // accept value is the one for the bare key.
  const auto answer = client.Upgrade("/video", "sEc-WeBsOcKeT-kEy:    dGhlIHNhbXBsZSBub25jZQ==   \r\n");
  EXPECT_EQ(answer.StatusLine, "HTTP/1.1 101 Switching Protocols");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Connection", "Upgrade"},
      {"Upgrade", "websocket"},
      {"Sec-WebSocket-Accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
      {"Content-Type", "text/html; charset=utf-8"},
      {"Content-Length", "0"},
      {"Server", "Kestrova"},
  };
  EXPECT_EQ(answer.Headers, expected);
  // An upgraded connection carries nothing but frames after the blank line, so even one extra byte
  // would be read as the start of a frame.
  EXPECT_TRUE(client.Pending.empty());
}

// The answer depends on the key line alone: a missing Upgrade field, another version number,
// HTTP/1.0 or an offered extension changes nothing. An empty key counts as present and is answered
// too.
TEST_F(WebSocketTest, TheAcceptValueIsThatOfTheKeySentWhateverElseTheHandshakeSays) {
  struct Case {
    const char* Name;
    std::string Request;
    const char* Accept;
  };
  const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n";
  const Case cases[] = {
      {"the protocol's example", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + upgrade + key +
                                     "Sec-WebSocket-Version: 13\r\n", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
      {"an empty key", "GET / HTTP/1.1\r\nSec-WebSocket-Key:\r\n", "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w="},
      {"a key alone", "GET /pc.html HTTP/1.1\r\nSec-WebSocket-Key: k\r\n", "cai0HFWL7DEHZkyHxdyv1Pn3R6M="},
      // Nothing is sent before the 101 (no 100 Continue) and no extension is taken up.
      {"what browsers add", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + upgrade + key +
                                "Sec-WebSocket-Version: 13\r\nExpect: 100-continue\r\n"
                                "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n",
       "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
      {"another protocol version", "GET / HTTP/1.1\r\n" + upgrade + key + "Sec-WebSocket-Version: 8\r\n",
       "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
      {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n" + upgrade + key, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestClient client(Port());
    // Each request text ends after its last header line; the line break added here closes the
    // header.
    ASSERT_TRUE(client.Send(c.Request + "\r\n"));
    // An interim 100 Continue would be read here in place of the 101 and fail the case.
    const auto answer = client.ReadResponse();
    EXPECT_EQ(answer.StatusLine, "HTTP/1.1 101 Switching Protocols");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Connection", "Upgrade"},
        {"Upgrade", "websocket"},
        {"Sec-WebSocket-Accept", c.Accept},
        {"Content-Type", "text/html; charset=utf-8"},
        {"Content-Length", "0"},
        {"Server", "Kestrova"},
    };
    EXPECT_EQ(answer.Headers, expected);
    // The socket carries frames from here on.
    ASSERT_TRUE(client.Send(TTestClient::Frame(1, c.Name)));
    // The case's own name makes the trip as a text message, which shows that the socket reads
    // frames. Taking it out also leaves the queue empty for the next case.
    EXPECT_EQ(TakeTexts(Queue, 1), std::vector<std::string>{c.Name});
  }
}

TEST_F(WebSocketTest, AKeyLongerThanAnyClientMakesIsRefused) {
  TTestClient client(Port());
  // A regular key is 16 bytes in base64, which makes 24 characters; this one has 25. It is refused
  // with a 400 and a closed connection, not upgraded.
  const auto answer = client.Upgrade("/", "Sec-WebSocket-Key: " + std::string(25, 'A') + "\r\n");
  EXPECT_EQ(answer.Status, 400);
  EXPECT_EQ(answer.Header("Connection"), "close");
  EXPECT_FALSE(answer.HasHeader("Sec-WebSocket-Accept"));
  EXPECT_TRUE(client.WaitClosed());
}

TEST_F(WebSocketTest, AnyMethodAndPathIsUpgradedWhenTheKeyIsThere) {
  // A known page, an unknown path and methods that would otherwise get a plain answer are all
  // upgraded, so the key takes precedence over routing.
  for (const char* request : {"POST /info.html HTTP/1.1\r\nContent-Length: 0\r\n",
                              "DELETE /nothing HTTP/1.1\r\n", "HEAD /kestrova.css HTTP/1.1\r\n"}) {
    SCOPED_TRACE(request);
    TTestClient client(Port());
    ASSERT_TRUE(client.Send(std::string(request) + "Sec-WebSocket-Key: k\r\n\r\n"));
    EXPECT_EQ(client.ReadResponse().Status, 101);
  }
  // The first of two key lines counts.
  TTestClient client(Port());
  const auto answer =
      client.Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Key: other\r\n");
  EXPECT_EQ(answer.Header("Sec-WebSocket-Accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST_F(WebSocketTest, TextMessagesArePushedPingsAnsweredFragmentsJoined) {
  auto client = Open();
  // 300 bytes no longer fit the 7-bit length form.
  const std::string medium(300, 'y');
  std::string frames;
  frames += TTestClient::Frame(1, "{\"a\":1}");
  frames += TTestClient::Frame(9, "ping?");                     // answered with a pong
  frames += TTestClient::Frame(1, "first ", false);             // a message in two fragments,
  frames += TTestClient::Frame(9, "between");                   // a ping may come between them
  frames += TTestClient::Frame(0, "part");
  frames += TTestClient::Frame(2, "binary");                    // binary: dropped
  frames += TTestClient::Frame(10, "unasked pong");             // ignored
  frames += TTestClient::Frame(1, "");                          // empty text
  frames += TTestClient::Frame(1, medium);                      // 16-bit length
  frames += TTestClient::Frame(1, "caf\xC3\xA9");
  // The frames go out in one piece, so the server has to find the frame borders itself; they
  // needn't match what one read returns.
  ASSERT_TRUE(client->Send(frames));
  // Ten frames make five texts: the two fragments become one message, and the two pings, the
  // binary frame and the pong add none. The empty text does count as a message.
  const auto texts = TakeTexts(Queue, 5);
  const std::vector<std::string> expected = {"{\"a\":1}", "first part", "", medium, "caf\xC3\xA9"};
  EXPECT_EQ(texts, expected);
  // Each pong repeats the payload of its ping, in the order sent, including the ping that came
  // between the two fragments.
  for (const char* ping : {"ping?", "between"}) {
    const auto pong = client->ReadFrame();
    EXPECT_EQ(pong.Opcode, 10);
    EXPECT_EQ(pong.Payload, ping);
  }
  client->SetTimeout(300);
  EXPECT_TRUE(client->NothingArrives());  // nothing else is ever sent
}

TEST_F(WebSocketTest, FramesUpToTheBoundAreAccepted) {
  auto client = Open();
  // The size is taken from the server's own limit, so the test follows when that changes. A
  // payload of exactly this size must still pass.
  const std::string big(Module.HTTPServer.Limits.MaxFramePayload, 'x');
  ASSERT_TRUE(client->Send(TTestClient::Frame(1, big)));
  const auto texts = TakeTexts(Queue, 1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], big);
}

TEST_F(WebSocketTest, ConnectionEndsWithItsCloseCode) {
  struct Case {
    const char* Name;
    std::string Frames;
    int Code;
  };
  const std::string oversized = [] {
    // Only the header: the server must not wait for (or allocate) the stated payload.
    std::string f = "\x81\xFF";
    const uint64_t n = 64 * 1024 + 1;
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>(n >> (8 * i)));
    return f + "abcd";
  }();
  // One half is 40960 bytes; the two joined are 81920. The size check must therefore cover the
  // message as it grows, not just each frame.
  const std::string half(40 * 1024, 'z');
  // 1002 stands for a breach of the protocol, 1007 for text that isn't valid UTF-8, and 1009 for
  // too much data. The last case passes its length of 10 explicitly, because its zero bytes would
  // otherwise cut the string short.
  const Case cases[] = {
      {"close frame, echoed", TTestClient::Frame(8, "\x03\xE8"), 1000},
      {"unmasked frame", TTestClient::Frame(1, "{}", true, false), 1002},
      {"length not in its shortest form", TTestClient::Frame(1, "short", true, true, 16), 1002},
      {"continuation without a start", TTestClient::Frame(0, "orphan"), 1002},
      {"invalid UTF-8", TTestClient::Frame(1, "bad \xFF\xFE text"), 1007},
      {"overlong UTF-8", TTestClient::Frame(1, "\xC0\xAF"), 1007},
      {"oversized frame", oversized, 1009},
      {"fragments larger than a message may be", TTestClient::Frame(1, half, false) + TTestClient::Frame(0, half), 1009},
      {"64-bit length with its top bit", std::string("\x81\xFF\x80\x00\x00\x00\x00\x00\x00\x01", 10), 1009},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto client = Open();
    // The message ahead of the faulty frame must still be delivered, and the one behind it must
    // not. An "after" that got through would stay in the shared queue and turn up where the next
    // case expects "before".
    ASSERT_TRUE(client->Send(TTestClient::Frame(1, "before") + c.Frames + TTestClient::Frame(1, "after")));
    const auto close = client->ReadFrame();
    EXPECT_EQ(close.Opcode, 8);
    EXPECT_EQ(close.CloseCode(), c.Code);
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(TakeTexts(Queue, 1), std::vector<std::string>{"before"});
  }
}

TEST(WebSocketCountTest, EachFrameIsCountedBeforeItIsRead) {
  // The loop counts a frame before reading it: after 98 frames 99 are counted, after 99 the
  // hundredth count ends the batch and the mean time is published.
  TCircularBuffer queue(200);
  TWebDataModule module(&queue);
  module.HTTPServer.Start(0);
  // The meter is shared by the whole program, so counts left by earlier tests have to be cleared
  // first.
  RequestMeter.Reset();
  TTestClient client(module.HTTPServer.LocalPort());
  ASSERT_EQ(client.Upgrade().Status, 101);
  ASSERT_TRUE(client.Send(TTestClient::Frame(1, "first")));
  // Waiting for this text makes sure that the first count lies before the pause below, so that the
  // pause is part of the measured time.
  ASSERT_EQ(TakeTexts(queue, 1).size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::string frames;
  // With the first frame this makes 98. The queue was created with room for 200, so the 97 texts
  // fit even if none is taken out meanwhile.
  for (int i = 0; i < 97; ++i) frames += TTestClient::Frame(1, "{}");
  ASSERT_TRUE(client.Send(frames));
  ASSERT_EQ(TakeTexts(queue, 97).size(), 97u);
  // Leaves time for a mean value published too early to show up in the check below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(RequestMeanTime(), 0.0);
  ASSERT_TRUE(client.Send(TTestClient::Frame(1, "{}")));
  ASSERT_EQ(TakeTexts(queue, 1).size(), 1u);
  // The value is published after the last text was queued, so it may come slightly later. The loop
  // polls for up to 300 times 5 ms, or 1.5 seconds.
  for (int i = 0; i < 300 && RequestMeanTime() == 0.0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // 30 ms spread over 100 counts gives a mean of 0.3 ms.
  EXPECT_GE(RequestMeanTime(), 0.3);  // at least 30 ms from the first count to the hundredth
}

// The counterpart to the upgrade of /info.html above: without a key the same path gives the
// ordinary page.
TEST_F(WebSocketTest, TheSamePathWithoutKeyIsRoutedNormally) {
  TTestClient client(Port());
  EXPECT_EQ(client.Request("GET", "/info.html").Status, 200);
}

TEST_F(WebSocketTest, ClosingTheModuleEndsOpenSockets) {
  // A module of its own on the heap can be destroyed in the middle of the test while the client is
  // still connected. It shares the fixture's queue, which outlives it.
  auto module = std::make_unique<TWebDataModule>(&Queue);
  module->HTTPServer.Start(0);
  TTestClient client(module->HTTPServer.LocalPort());
  ASSERT_EQ(client.Upgrade().Status, 101);
  ASSERT_TRUE(client.Send(TTestClient::Frame(1, "one")));
  // Once the text has come through, the server is known to be reading frames on this socket, so
  // the reset below hits a connection in use.
  ASSERT_EQ(TakeTexts(Queue, 1).size(), 1u);
  module.reset();
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
}  // namespace kestrova
