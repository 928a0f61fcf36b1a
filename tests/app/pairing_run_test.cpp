// Who may drive the PC, seen from outside the real program: pages of other sites, DNS rebinding,
// and browsers that have not been paired are refused; a browser paired with the code the program
// prints drives it, also after a restart.

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "program_process.h"
#include "settings/console_approvals.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TProgram;
using testing::TRawResponse;
using testing::TTestClient;
using testing::WaitForText;

const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";
const std::string PressA = R"({"wiiUGamePad":{"hold":32768}})";
const std::string CodePrefix = "Pairing code (enter it on a console the first time it connects): ";

uint16_t PortOf(const std::string& line) { return static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program with its own folder of user files and its output log; the start lines read.
class TRunningProgram {
 public:
  TRunningProgram(const std::string& folder, std::vector<std::string> extra = {}) : Log(folder + "/output.log") {
    std::vector<std::string> args = {"--headless", "--port", "0", "--output", "log:" + Log};
    args.insert(args.end(), extra.begin(), extra.end());
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    Program = std::make_unique<TProgram>(args);
    EXPECT_EQ(Program->ReadLine(), "URL to use in the Wii U Internet Browser:");
    Port = PortOf(Program->ReadLine());
  }
  ~TRunningProgram() {
    kill(Program->Pid, SIGINT);
    EXPECT_EQ(Program->Wait(), 0) << Program->Errors();
  }
  std::string Log;
  std::unique_ptr<TProgram> Program;
  uint16_t Port = 0;
};

class PairingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = (std::filesystem::temp_directory_path() / ("kestrova-pairing-" + std::to_string(random()))).string();
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  std::string Folder;
};

std::string CookieOf(const TRawResponse& answer) {
  const std::string header = answer.Header("Set-Cookie");
  return header.substr(0, header.find(';'));
}

TEST_F(PairingRunTest, OnlyAPairedBrowserDrivesThePcAlsoAfterARestart) {
  std::string cookie;
  {
    TRunningProgram run(Folder);
    const std::string line = run.Program->ReadLineStartingWith("Pairing code");
    ASSERT_EQ(line.rfind(CodePrefix, 0), 0u) << line;
    const std::string code = line.substr(CodePrefix.size());
    ASSERT_EQ(code.size(), 6u);

    // Unpaired: the pages lead to the pairing page, input is refused, the public files load.
    TTestClient pages(run.Port);
    const auto menu = pages.Request("GET", "/");
    EXPECT_EQ(menu.Status, 302);
    EXPECT_EQ(menu.Header("Location"), "/pair");
    EXPECT_EQ(TTestClient(run.Port).Request("GET", "/pair").Status, 200);
    EXPECT_EQ(TTestClient(run.Port).Request("GET", "/kestrova.css").Status, 200);
    EXPECT_EQ(TTestClient(run.Port).Request("GET", "/api/images").Status, 302);
    EXPECT_EQ(TTestClient(run.Port).Upgrade().Status, 403);
    EXPECT_EQ(TTestClient(run.Port).Request("POST", "/button", "", PressA).Status, 403);

    // A wrong code is told so; the right one pairs and sends the browser to the menu.
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string wrong = code == "000000" ? "111111" : "000000";
    const auto refused = TTestClient(run.Port).Request("POST", "/pair", form, "code=" + wrong);
    EXPECT_EQ(refused.Status, 200);
    EXPECT_NE(refused.Body.find("pair-message"), std::string::npos);
    EXPECT_TRUE(refused.Header("Set-Cookie").empty());
    const auto paired = TTestClient(run.Port).Request("POST", "/pair", form, "code=" + code);
    EXPECT_EQ(paired.Status, 302);
    EXPECT_EQ(paired.Header("Location"), "/");
    const std::string setCookie = paired.Header("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos) << setCookie;
    cookie = CookieOf(paired);
    ASSERT_GE(cookie.size(), std::string("kestrova_console=").size() + 32) << cookie;

    // The code changed: the old one pairs nothing more.
    const std::string next = run.Program->ReadLineStartingWith("A console was paired");
    EXPECT_NE(next.find("Pairing code for the next one: "), std::string::npos) << next;
    EXPECT_EQ(next.find(code), std::string::npos);
    EXPECT_EQ(TTestClient(run.Port).Request("POST", "/pair", form, "code=" + code).Status, 200);

    EXPECT_NE(TTestClient(run.Port).Request("GET", "/", "Cookie: " + cookie + "\r\n").Header("Location"), "/pair");
    TTestClient socket(run.Port);
    ASSERT_EQ(socket.Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: " + cookie + "\r\n").Status, 101);
    ASSERT_TRUE(socket.Send(TTestClient::Frame(1, PressA)));
    EXPECT_TRUE(WaitForText(run.Log, KeyDownA));
  }
  // Only a hash of the token is kept, readable by the user alone.
  const auto file = std::filesystem::path(Folder) / "config" / "kestrova" / "consoles.xml";
  const std::string stored = ReadAll(file.string());
  EXPECT_NE(stored.find("tokenHash="), std::string::npos) << stored;
  EXPECT_EQ(stored.find(cookie.substr(cookie.find('=') + 1)), std::string::npos) << stored;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // After a restart the same browser goes on without a new code.
  std::remove((Folder + "/output.log").c_str());
  TRunningProgram again(Folder);
  TTestClient socket(again.Port);
  ASSERT_EQ(socket.Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: " + cookie + "\r\n").Status, 101);
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, PressA)));
  EXPECT_TRUE(WaitForText(again.Log, KeyDownA));
}

TEST_F(PairingRunTest, OtherSitesAndRebindingAreRefusedEvenWithoutPairing) {
  TRunningProgram run(Folder, {"--no-pairing"});
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    const char* Name;
    std::function<int()> Send;
  };
  const Case cases[] = {
      {"cross-site form post",
       [&] { return TTestClient(run.Port).Request("POST", "/button", form + "Origin: http://evil.example\r\n", PressA).Status; }},
      {"WebSocket of another site",
       [&] {
         return TTestClient(run.Port)
             .Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://evil.example\r\n")
             .Status;
       }},
      {"DNS rebinding",
       [&] {
         TTestClient client(run.Port);
         client.Send("POST /button HTTP/1.1\r\nHost: attacker.example:" + std::to_string(run.Port) +
                     "\r\nContent-Length: " + std::to_string(PressA.size()) + "\r\n\r\n" + PressA);
         return client.ReadResponse().Status;
       }},
      {"upload from another site",
       [&] {
         return TTestClient(run.Port)
             .Request("POST", "/api/images", "Origin: http://evil.example\r\nContent-Type: multipart/form-data; boundary=x\r\n",
                      "--x--\r\n")
             .Status;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Send(), 403);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ReadAll(run.Log).find("KeyDown"), std::string::npos);
  // The same post from the program's own page (or from a console browser, without Origin) goes in.
  TTestClient own(run.Port);
  const std::string host = "127.0.0.1:" + std::to_string(run.Port);
  own.Send("POST /button HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host + "\r\n" + form +
           "Content-Length: " + std::to_string(PressA.size()) + "\r\n\r\n" + PressA);
  EXPECT_EQ(own.ReadResponse().Status, 200);
  EXPECT_TRUE(WaitForText(run.Log, KeyDownA));
}

TEST_F(PairingRunTest, ForgetConsolesEmptiesTheListAndEnds) {
  const auto file = std::filesystem::path(Folder) / "config" / "kestrova" / "consoles.xml";
  {
    TConsoleApprovals approvals(file);
    approvals.AddBrowser("192.168.1.23 (Wii U)", std::string(64, 'a'));
    approvals.AddAddress("192.168.1.40", "192.168.1.40");
  }
  setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
  TProgram program({"--forget-consoles"});
  EXPECT_EQ(program.ReadLine(), "Forgot 2 approved consoles; each must be paired again.");
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  TConsoleApprovals after(file);
  EXPECT_EQ(after.Load(), "");
  EXPECT_TRUE(after.List().empty());
}

}  // namespace
}  // namespace kestrova
