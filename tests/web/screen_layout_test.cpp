// The screen layout as the pages get it: its JSON, GET "/layout.json" behind the gate, and the
// WebSocket's frames from the server, over real sockets.

#include "web/screen_layout.h"

#include <gtest/gtest.h>

#include <mutex>

#include "access/console_approvals.h"
#include "access/console_pairing.h"
#include "system/secrets.h"
#include "web/web_data_module.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TakeTexts;
using testing::TTestClient;

// A layout that the test changes, as the program's source does when the user edits a region.
class TTestLayout : public IScreenLayout {
 public:
  // Publishes an empty layout at once, so Snapshot() has no null phase and the first version is 1,
  // not 0.
  TTestLayout() { Set("Default", {}); }
  // Builds the snapshot before taking the lock, then numbers and publishes it under the lock. A
  // published snapshot is not changed again: a later call swaps the pointer, so a server thread
  // still holding the old one reads it undisturbed.
  void Set(std::string profile, std::vector<TLayoutBox> boxes) {
    auto next = std::make_shared<TScreenLayoutSnapshot>();
    next->Profile = std::move(profile);
    next->Boxes = std::move(boxes);
    std::lock_guard<std::mutex> lock(Lock);
    // The counter and the pointer move in the same locked section. If the number rose first, a
    // reader could see the new version and still fetch the old boxes.
    next->Version = ++Counter;
    Current = std::move(next);
  }
  uint64_t Version() const override {
    std::lock_guard<std::mutex> lock(Lock);
    return Counter;
  }
  std::shared_ptr<const TScreenLayoutSnapshot> Snapshot() const override {
    std::lock_guard<std::mutex> lock(Lock);
    return Current;
  }
  // Goes through the same serializer the route tests check against, so those compare which layout
  // arrives. The exact text is pinned only by the JSON test below.
  std::string Json() const { return ScreenLayoutJson(*Snapshot()); }

 private:
  mutable std::mutex Lock;
  uint64_t Counter = 0;
  std::shared_ptr<const TScreenLayoutSnapshot> Current;
};

TEST(ScreenLayoutJsonTest, WritesProfileScreenAndBoxesInPixels) {
  TScreenLayoutSnapshot snapshot;
  snapshot.Version = 7;
  snapshot.Profile = "Racing \"fast\"";
  // The arrow's UTF-8 bytes must pass through unchanged, while the quote, line break and backslash
  // need escapes. The fractions 20.5, 120.5 and 853.75 are exact in binary, so rounding plays no
  // part yet.
  snapshot.Boxes = {{"Jump \xE2\x86\x91", 20.5f, 40, 120.5f, 140}, {"Line\nbreak\\", 0, 380, 853.75f, 480}};
  EXPECT_EQ(ScreenLayoutJson(snapshot),
            "{\"version\":7,\"profile\":\"Racing \\\"fast\\\"\",\"width\":854,\"height\":480,\"regions\":["
            "{\"caption\":\"Jump \xE2\x86\x91\",\"left\":20.5,\"top\":40,\"right\":120.5,\"bottom\":140},"
            "{\"caption\":\"Line\\nbreak\\\\\",\"left\":0,\"top\":380,\"right\":853.75,\"bottom\":480}]}");
  // A float written in its shortest form, as the region holds it.
  snapshot.Boxes = {{"", 0.1f, -0.0f, 1e-7f, 12.3f}};
  snapshot.Profile.clear();
  // Fails if a coordinate is widened to double before printing: 0.1f would then come out as
  // 0.10000000149011612. The sign of negative zero is kept, and 1e-07 is a valid JSON number.
  EXPECT_EQ(ScreenLayoutJson(snapshot),
            "{\"version\":7,\"profile\":\"\",\"width\":854,\"height\":480,\"regions\":["
            "{\"caption\":\"\",\"left\":0.1,\"top\":-0,\"right\":1e-07,\"bottom\":12.3}]}");
  snapshot.Boxes.clear();
  EXPECT_EQ(ScreenLayoutJson(snapshot), "{\"version\":7,\"profile\":\"\",\"width\":854,\"height\":480,\"regions\":[]}");
}

TEST(ScreenLayoutJsonTest, SinceNamesADecimalVersion) {
  // The first since wins, and the key must match whole, so nosince=5 names nothing. Twenty nines
  // exceed the 64-bit maximum 18446744073709551615 and must give no version rather than a wrapped
  // one. No version also differs from version 0, which a=1&since=0 does name.
  const struct {
    const char* Query;
    std::optional<uint64_t> Version;
  } cases[] = {
      {"since=12", 12},       {"a=1&since=0", 0},  {"since=3&since=4", 3},
      {"", std::nullopt},     {"since=", std::nullopt}, {"since=-1", std::nullopt},
      {"since=1x", std::nullopt}, {"since=99999999999999999999", std::nullopt}, {"nosince=5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SinceVersion(c.Query), c.Version) << c.Query;
}

// The server as the program runs it, pairing on or off, one console paired with Token.
struct TLayoutServer {
  // Every pointer and flag is set before Start, since requests can arrive from then on. Port 0
  // lets the system pick a free port, which Port() reports.
  explicit TLayoutServer(bool requirePairing, bool withLayout = true) : Pairing(Approvals), Module(&Queue) {
    // The approval gets the token's SHA-256 in hex, while Cookie() sends the token itself.
    Approvals.AddBrowser("127.0.0.1 (Wii U)", Sha256Hex(Token));
    Module.Pairing = &Pairing;
    Module.RequirePairing = requirePairing;
    if (withLayout) Module.ScreenLayout = &Layout;
    // The second Set after the one in the layout's constructor, so the server starts at version 2.
    Layout.Set("Default", {{"Jump", 0, 0, 100, 100}});
    Module.HTTPServer.Start(0);
  }
  uint16_t Port() const { return Module.HTTPServer.LocalPort(); }
  static constexpr const char* Token = "00112233445566778899aabbccddeeff";
  static std::string Cookie() { return std::string("Cookie: kestrova_console=") + Token + "\r\n"; }

  // Members are built in this order and destroyed in reverse. Pairing takes Approvals, and Module
  // points at Queue, Pairing and Layout, so each must be declared before its user.
  TTestLayout Layout;
  TCircularBuffer Queue{100};
  TConsoleApprovals Approvals;
  TConsolePairing Pairing;
  TWebDataModule Module;  // its server goes first
};

TEST(ScreenLayoutRouteTest, OnlyAPairedConsoleReadsItAndAnUnchangedLayoutCostsNoBody) {
  TLayoutServer server(true);
  const std::string current = std::to_string(server.Layout.Version());
  // With the layout at version 2 this is 1, a version that really existed.
  const std::string older = std::to_string(server.Layout.Version() - 1);
  const struct {
    const char* Name;
    std::string Target;
    std::string Headers;
    int Status;
  } cases[] = {
      {"unpaired", "/layout.json", "", 403},
      {"unpaired, any letter case", "/Layout.JSON", "", 403},
      {"unpaired, HEAD", "/layout.json", "", 403},
      {"a cookie of no approved console", "/layout.json", "Cookie: kestrova_console=ffff\r\n", 403},
      {"paired but from another site", "/layout.json", TLayoutServer::Cookie() + "Origin: http://evil.example\r\n", 403},
      {"paired", "/layout.json", TLayoutServer::Cookie(), 200},
      {"paired, from its own page", "/layout.json", TLayoutServer::Cookie() + "Origin: http://127.0.0.1\r\n", 200},
      {"paired, an older version", "/layout.json?since=" + older, TLayoutServer::Cookie(), 200},
      {"paired, the current version", "/layout.json?since=" + current, TLayoutServer::Cookie(), 204},
      {"paired, a POST", "/layout.json", TLayoutServer::Cookie(), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestClient client(server.Port());
    // The method is read from the row's name: a name containing HEAD or POST changes the request,
    // so rename rows with care.
    const std::string method = std::string(c.Name).find("HEAD") != std::string::npos ? "HEAD"
                               : std::string(c.Name).find("POST") != std::string::npos ? "POST"
                                                                                         : "GET";
    const auto answer = client.Request(method, c.Target, c.Headers);
    EXPECT_EQ(answer.Status, c.Status);
    if (c.Status == 200) {
      EXPECT_EQ(answer.Header("Content-Type"), "application/json; charset=utf-8");
      EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
      EXPECT_EQ(answer.Body, server.Layout.Json());
    }
    if (c.Status == 204) {
      EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
      // A 204 has no body, so the length header may be absent or 0, but nothing else.
      EXPECT_FALSE(answer.HasHeader("Content-Length") && answer.Header("Content-Length") != "0");
    }
  }
  // After a change the version the page holds is old: the new layout comes.
  server.Layout.Set("Default", {{"Fire", 10, 10, 20, 20}});
  TTestClient client(server.Port());
  // The page still names version 2 while the layout is now at 3, so the same query that gave 204
  // above must give 200 with a body.
  const auto changed = client.Request("GET", "/layout.json?since=" + current, TLayoutServer::Cookie());
  EXPECT_EQ(changed.Status, 200);
  EXPECT_NE(changed.Body.find("\"caption\":\"Fire\""), std::string::npos) << changed.Body;
}

TEST(ScreenLayoutRouteTest, WithPairingOffAnyLocalPageReadsItAndWithoutALayoutThereIsNone) {
  TLayoutServer open(false);
  TTestClient client(open.Port());
  const auto answer = client.Request("GET", "/layout.json");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, open.Layout.Json());
  // Turning pairing off drops the need for a cookie, but not the check on the Origin header.
  EXPECT_EQ(client.Request("GET", "/layout.json", "Origin: http://evil.example\r\n").Status, 403);

  // Pairing is off here too, so the 404 comes from the absent layout and not from the gate, which
  // would answer 403.
  TLayoutServer none(false, false);
  TTestClient other(none.Port());
  EXPECT_EQ(other.Request("GET", "/layout.json").Status, 404);
}

class WebSocketLayoutTest : public ::testing::Test {
 protected:
  WebSocketLayoutTest() : Server(false) {}
  std::unique_ptr<TTestClient> Open() {
    auto client = std::make_unique<TTestClient>(Server.Port());
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_EQ(client->Upgrade().Status, 101);
    return client;
  }
  // The next frame from the server: a text frame with the layout as it is now.
  void ExpectLayout(TTestClient& client) {
    // Compares with the layout at the time of this call, so a test should read one frame after
    // each Set. With two changes in a row, the frame could still hold the first.
    const auto frame = client.ReadFrame();
    EXPECT_EQ(frame.Opcode, 1);
    EXPECT_EQ(frame.Payload, Server.Layout.Json());
  }
  TLayoutServer Server;
};

TEST_F(WebSocketLayoutTest, TheLayoutComesOnOpenAndAfterEachChangeWhileInputGoesOn) {
  auto client = Open();
  ExpectLayout(*client);
  ASSERT_TRUE(client->Send(TTestClient::Frame(1, "{\"a\":1}")));
  EXPECT_EQ(TakeTexts(Server.Queue, 1), std::vector<std::string>{"{\"a\":1}"});

  // A change while the console sends nothing.
  Server.Layout.Set("Default", {{"Jump", 0, 0, 100, 100}, {"Fire", 600, 300, 854, 480}});
  ExpectLayout(*client);
  // A change while it sends: the frames still arrive one by one and the change comes too.
  std::string frames;
  // Fifty frames joined into one send, so the server may find many in a single read and has to
  // split them.
  for (int i = 0; i < 50; ++i) frames += TTestClient::Frame(1, "{\"n\":" + std::to_string(i) + "}");
  ASSERT_TRUE(client->Send(frames));
  Server.Layout.Set("Racing", {});
  ASSERT_TRUE(client->Send(TTestClient::Frame(1, "{\"last\":1}")));
  ExpectLayout(*client);
  // The 50 numbered frames plus the last one make 51. First and last are checked to show that the
  // change in between neither dropped nor reordered the ends.
  const auto texts = TakeTexts(Server.Queue, 51);
  ASSERT_EQ(texts.size(), 51u);
  EXPECT_EQ(texts.front(), "{\"n\":0}");
  EXPECT_EQ(texts.back(), "{\"last\":1}");
  // Nothing more while nothing changes; a ping is still answered.
  ASSERT_TRUE(client->Send(TTestClient::Frame(9, "ping?")));
  const auto pong = client->ReadFrame();
  // Opcode 10 is the pong to the ping's 9. As it is the very next frame, no extra layout frame was
  // waiting before it.
  EXPECT_EQ(pong.Opcode, 10);
  client->SetTimeout(300);
  EXPECT_TRUE(client->NothingArrives());
}

TEST_F(WebSocketLayoutTest, EverySocketHasItsOwnCopyAndAClosedOneEndsItsThread) {
  auto first = Open();
  auto second = Open();
  ExpectLayout(*first);
  ExpectLayout(*second);
  // One change must reach both sockets: sending it to the first must not mark it as sent for the
  // second.
  Server.Layout.Set("Default", {});
  ExpectLayout(*first);
  ExpectLayout(*second);
  // The console goes away while its socket waits: the thread notices and ends, it does not spin.
  first.reset();
  second->SetTimeout(300);
  EXPECT_TRUE(second->NothingArrives());
  // Closing is noticed asynchronously, so this polls for up to 200 times 10 ms, about 2 s. The
  // check after it then reports the real count, where 1 is the second socket.
  for (int i = 0; i < 200 && Server.Module.HTTPServer.ConnectionCount() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Server.Module.HTTPServer.ConnectionCount(), 1u);
}

TEST(WebSocketWithoutLayoutTest, SendsNothing) {
  TLayoutServer server(false, false);
  TTestClient client(server.Port());
  ASSERT_EQ(client.Upgrade().Status, 101);
  ASSERT_TRUE(client.Send(TTestClient::Frame(1, "{}")));
  // Input still arrives without a layout, which also shows the socket is being served before the
  // silence is tested.
  EXPECT_EQ(TakeTexts(server.Queue, 1).size(), 1u);
  client.SetTimeout(300);
  EXPECT_TRUE(client.NothingArrives());
}

}  // namespace
}  // namespace kestrova
