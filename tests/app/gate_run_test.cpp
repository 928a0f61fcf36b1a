// The gate and revocation seen from outside the real program: a host that has not paired cannot
// upgrade any open file to a WebSocket whatever the method, a foreign Host is refused with pairing
// on or off, and a console removed by another run of the program loses its open connections.

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "program_process.h"
#include "access/console_approvals.h"
#include "system/secrets.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::ReadFile;
using testing::TProgram;
using testing::TTestClient;
using testing::WaitForText;

const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";
const std::string PressA = R"({"wiiUGamePad":{"hold":32768}})";
const std::string Token = "5f0c1e2d3b4a69788796a5b4c3d2e1f0";

class GateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = (std::filesystem::temp_directory_path() / ("kestrova-gate-" + std::to_string(random()))).string();
    std::filesystem::create_directories(Folder);
    setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
    // One console is paired already: its cookie holds Token.
    TConsoleApprovals approvals(ConsolesFile());
    approvals.AddBrowser("127.0.0.1 (Wii U)", Sha256Hex(Token));
  }
  void TearDown() override {
    if (Program) {
      kill(Program->Pid, SIGINT);
      EXPECT_EQ(Program->Wait(), 0) << Program->Errors();
    }
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  std::filesystem::path ConsolesFile() const { return std::filesystem::path(Folder) / "config" / "kestrova" / "consoles.xml"; }
  std::string Log() const { return Folder + "/output.log"; }
  void Start(std::vector<std::string> extra = {}) {
    std::filesystem::create_directories(Folder + "/media");
    std::vector<std::string> args = {"--headless", "--port", "0", "--output", "log:" + Log(), "--media", Folder + "/media"};
    args.insert(args.end(), extra.begin(), extra.end());
    Program = std::make_unique<TProgram>(args);
    ASSERT_EQ(Program->ReadLine(), "URL to use in the Wii U Internet Browser:");
    const std::string line = Program->ReadLine();
    Port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  }
  std::string Folder;
  std::unique_ptr<TProgram> Program;
  uint16_t Port = 0;
};

TEST_F(GateRunTest, NoOpenFileUpgradesForAnUnpairedHostWhateverTheMethod) {
  Start();
  const char* const openFiles[] = {
      "/info.html", "/pair", "/favicon.ico", "/logo.png", "/kestrova.css", "/kestrova.js", "/jquery.min.js",
      "/mustache.min.js", "/bootstrap-filestyle.min.js", "/bootstrap/js/bootstrap.min.js",
      "/bootstrap/css/bootstrap.min.css", "/bootstrap/css/bootstrap-theme.min.css",
      "/font-awesome/css/font-awesome.min.css", "/font-awesome/fonts/fontawesome-webfont.woff",
  };
  for (const char* path : openFiles)
    for (const char* method : {"GET", "POST", "PUT"}) {
      SCOPED_TRACE(std::string(method) + " " + path);
      // Another host on the network, as a program (no browser, no Origin) would send it.
      TTestClient client(Port, 3000, "127.0.0.2");
      ASSERT_TRUE(client.Send(std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                              "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n" +
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
      EXPECT_EQ(client.ReadResponse().Status, 403);
      client.Send(TTestClient::Frame(1, PressA));
      EXPECT_TRUE(client.WaitClosed());
      // Without the key the open file itself is still served.
      if (std::string(method) == "GET") EXPECT_EQ(TTestClient(Port, 3000, "127.0.0.2").Request("GET", path).Status, 200);
    }
  // The paired console's cookie upgrades and drives the PC: the log works, and had nothing before.
  EXPECT_EQ(ReadFile(Log()).find("KeyDown"), std::string::npos);
  TTestClient console(Port);
  ASSERT_EQ(console.Upgrade("/info.html", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: kestrova_console=" + Token + "\r\n").Status,
            101);
  ASSERT_TRUE(console.Send(TTestClient::Frame(1, PressA)));
  EXPECT_TRUE(WaitForText(Log(), KeyDownA));
}

TEST_F(GateRunTest, AForeignHostIsRefusedWithAndWithoutPairing) {
  for (const bool pairing : {true, false}) {
    SCOPED_TRACE(pairing ? "pairing on" : "--no-pairing");
    Start(pairing ? std::vector<std::string>{} : std::vector<std::string>{"--no-pairing"});
    const std::string cookie = "Cookie: kestrova_console=" + Token + "\r\n";
    for (const char* path : {"/", "/api/videos", "/kestrova.css", "/info.html"}) {
      SCOPED_TRACE(path);
      TTestClient client(Port);
      // What a page of a site whose name was pointed at this PC sends, also with the cookie.
      ASSERT_TRUE(client.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: rebound.example:" + std::to_string(Port) +
                              "\r\n" + cookie + "\r\n"));
      EXPECT_EQ(client.ReadResponse().Status, 421);
      EXPECT_TRUE(client.WaitClosed());
      // The same request by this PC's address is answered.
      const int own = TTestClient(Port).Request("GET", path, cookie).Status;
      EXPECT_TRUE(own == 200 || own == 302) << own;
    }
    kill(Program->Pid, SIGINT);
    EXPECT_EQ(Program->Wait(), 0) << Program->Errors();
    Program.reset();
  }
}

TEST_F(GateRunTest, ForgettingConsolesBesideTheRunningProgramCutsTheirConnections) {
  Start();
  const std::string cookie = "Cookie: kestrova_console=" + Token + "\r\n";
  TTestClient socket(Port, 200);
  ASSERT_EQ(socket.Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + cookie).Status, 101);
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, PressA)));
  ASSERT_TRUE(WaitForText(Log(), KeyDownA));
  TTestClient keptAlive(Port, 200);
  ASSERT_EQ(keptAlive.Request("GET", "/api/videos", cookie).Status, 200);

  TProgram forget({"--forget-consoles"});
  EXPECT_EQ(forget.Wait(), 0) << forget.Errors();
  const auto forgotten = std::chrono::steady_clock::now();
  // Within a second both connections end (the socket's receive time-out is 200 ms a try).
  bool socketClosed = false, keptAliveClosed = false;
  while (std::chrono::steady_clock::now() - forgotten < std::chrono::seconds(1) && !(socketClosed && keptAliveClosed)) {
    socketClosed = socketClosed || socket.WaitClosed();
    keptAliveClosed = keptAliveClosed || keptAlive.WaitClosed();
  }
  EXPECT_TRUE(socketClosed);
  EXPECT_TRUE(keptAliveClosed);
  // The old cookie opens nothing any more.
  EXPECT_EQ(TTestClient(Port).Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + cookie).Status, 403);
  EXPECT_EQ(TTestClient(Port).Request("POST", "/button", cookie, PressA).Status, 403);
}

}  // namespace
}  // namespace kestrova
