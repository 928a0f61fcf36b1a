// Who may drive the PC, seen from outside the real program: pages of other sites, DNS rebinding,
// and browsers that have not been paired are refused; a browser paired with the code the program
// prints drives it, also after a restart; codes are taken only while pairing is open, and others
// guessing from their own addresses do not keep the console out.

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "program_process.h"
#include "access/console_approvals.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TProgram;
using testing::TRawResponse;
using testing::TTestClient;
using testing::WaitForText;

const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";
const std::string PressA = R"({"wiiUGamePad":{"hold":32768}})";
const std::string CodePrefix = "Pairing code for a new console (";
const std::string Form = "Content-Type: application/x-www-form-urlencoded\r\n";
const std::string WiiU = "User-Agent: Mozilla/5.0 (Nintendo WiiU) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.4.2.12 NintendoBrowser/4.3.1.11264.US\r\n";

// The eight digits of a line such as "Pairing code for a new console (open until one pairs): 1234 5678".
std::string CodeOf(const std::string& line) {
  EXPECT_EQ(line.rfind(CodePrefix, 0), 0u) << line;
  const size_t colon = line.rfind(": ");
  const std::string shown = colon == std::string::npos ? std::string() : line.substr(colon + 2);
  EXPECT_EQ(shown.size(), 9u) << line;
  EXPECT_EQ(shown.find_first_not_of("0123456789 "), std::string::npos) << line;
  EXPECT_EQ(shown.find(' '), 4u) << line;
  return shown.size() == 9 ? shown.substr(0, 4) + shown.substr(5) : std::string();
}

// A console's list that already holds a paired browser.
void PairedBefore(const std::string& folder) {
  TConsoleApprovals approvals(std::filesystem::path(folder) / "config" / "kestrova" / "consoles.xml");
  approvals.AddBrowser("192.168.1.9 (Wii U)", std::string(64, 'a'));
}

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
  ~TRunningProgram() { Stop(); }
  // Ends the program; its output can still be read to the end.
  void Stop() {
    if (Stopped) return;
    Stopped = true;
    kill(Program->Pid, SIGINT);
    EXPECT_EQ(Program->Wait(), 0) << Program->Errors();
  }
  bool Stopped = false;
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
    // Nothing is paired yet: pairing is open until the first console pairs.
    TRunningProgram run(Folder);
    const std::string line = run.Program->ReadLineStartingWith("Pairing");
    EXPECT_NE(line.find("(open until one pairs)"), std::string::npos) << line;
    const std::string code = CodeOf(line);
    ASSERT_EQ(code.size(), 8u);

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
    const std::string form = Form;
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    const auto refused = TTestClient(run.Port).Request("POST", "/pair", form, "code=" + wrong);
    EXPECT_EQ(refused.Status, 200);
    EXPECT_NE(refused.Body.find("pair-message"), std::string::npos);
    EXPECT_TRUE(refused.Header("Set-Cookie").empty());
    EXPECT_EQ(run.Program->ReadLineStartingWith("Wrong"), "Wrong pairing codes from 127.0.0.1.");
    // Entered as the PC shows it, in two groups.
    const auto paired =
        TTestClient(run.Port).Request("POST", "/pair", form + WiiU, "code=" + code.substr(0, 4) + "+" + code.substr(4));
    EXPECT_EQ(paired.Status, 302);
    EXPECT_EQ(paired.Header("Location"), "/");
    const std::string setCookie = paired.Header("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Strict"), std::string::npos) << setCookie;
    cookie = CookieOf(paired);
    ASSERT_GE(cookie.size(), std::string("kestrova_console=").size() + 32) << cookie;

    // The PC tells who paired; pairing is closed now, and the code pairs nothing more.
    EXPECT_EQ(run.Program->ReadLineStartingWith("Paired"), "Paired the console at 127.0.0.1 (Wii U).");
    EXPECT_EQ(run.Program->ReadLine(), "Pairing is closed. To pair another console, start Kestrova again with --pair.");
    EXPECT_EQ(TTestClient(run.Port).Request("POST", "/pair", form, "code=" + code).Status, 403);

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

TEST_F(PairingRunTest, WithAPairedConsoleNoCodeIsTakenUntilPairingIsOpened) {
  PairedBefore(Folder);
  TRunningProgram run(Folder);
  EXPECT_EQ(run.Program->ReadLineStartingWith("Pairing"),
            "Pairing is closed. To pair another console, start Kestrova again with --pair.");
  const struct {
    const char* Method;
    int Status;
  } cases[] = {{"GET", 200}, {"POST", 403}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method);
    // Even a code of the right shape is not looked at; the page says how to open pairing on the PC.
    const auto answer = TTestClient(run.Port).Request(c.Method, "/pair", Form, c.Method == std::string("POST") ? "code=12345678" : "");
    EXPECT_EQ(answer.Status, c.Status);
    EXPECT_TRUE(answer.Header("Set-Cookie").empty());
    EXPECT_NE(answer.Body.find("id=\"pair-closed\""), std::string::npos) << answer.Body;
    EXPECT_NE(answer.Body.find("Pair a console&hellip;"), std::string::npos);
    EXPECT_NE(answer.Body.find("--pair"), std::string::npos);
    EXPECT_EQ(answer.Body.find("pair-form"), std::string::npos);
  }
  run.Stop();
  // No wrong code was counted or told.
  EXPECT_EQ(run.Program->ReadLineStartingWith("Wrong"), "");
}

TEST_F(PairingRunTest, WithPairTheConsolePairsAtItsFirstTryWhileAnotherAddressGuesses) {
  PairedBefore(Folder);
  TRunningProgram run(Folder, {"--pair"});
  const std::string line = run.Program->ReadLineStartingWith("Pairing");
  EXPECT_NE(line.find("(open for 5 minutes)"), std::string::npos) << line;
  const std::string code = CodeOf(line);
  ASSERT_EQ(code.size(), 8u);
  const std::string wrong = code == "00000000" ? "11111111" : "00000000";

  // Another host guesses: five wrong codes, then it has to wait; the PC is told once.
  std::vector<int> statuses;
  for (int i = 0; i < 8; ++i) {
    const auto answer = TTestClient(run.Port, 3000, "127.0.0.2").Request("POST", "/pair", Form, "code=" + wrong);
    statuses.push_back(answer.Status);
    if (answer.Status == 429) EXPECT_GT(std::stoi(answer.Header("Retry-After")), 0);
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 429, 429, 429}));
  EXPECT_EQ(run.Program->ReadLineStartingWith("Wrong"), "Wrong pairing codes from 127.0.0.2.");

  // The console, from its own address, pairs with the code as entered (here with a dash).
  const auto paired = TTestClient(run.Port, 3000, "127.0.0.3")
                          .Request("POST", "/pair", Form + WiiU, "code=" + code.substr(0, 4) + "-" + code.substr(4));
  EXPECT_EQ(paired.Status, 302);
  const std::string cookie = CookieOf(paired);
  ASSERT_FALSE(cookie.empty());
  EXPECT_EQ(run.Program->ReadLine(), "Paired the console at 127.0.0.3 (Wii U).");
  EXPECT_EQ(run.Program->ReadLine(), "Pairing is closed. To pair another console, start Kestrova again with --pair.");

  TTestClient socket(run.Port, 3000, "127.0.0.3");
  ASSERT_EQ(socket.Upgrade("/", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nCookie: " + cookie + "\r\n").Status, 101);
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, PressA)));
  EXPECT_TRUE(WaitForText(run.Log, KeyDownA));
  // Both consoles are in the list; the guesser's code pairs nothing now.
  const std::string stored = ReadAll((std::filesystem::path(Folder) / "config" / "kestrova" / "consoles.xml").string());
  EXPECT_NE(stored.find("127.0.0.3 (Wii U)"), std::string::npos) << stored;
  EXPECT_EQ(TTestClient(run.Port, 3000, "127.0.0.4").Request("POST", "/pair", Form, "code=" + code).Status, 403);
}

TEST_F(PairingRunTest, OtherSitesAndRebindingAreRefusedEvenWithoutPairing) {
  TRunningProgram run(Folder, {"--no-pairing"});
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    const char* Name;
    std::function<int()> Send;
    int Status = 403;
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
       },
       421},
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
    EXPECT_EQ(c.Send(), c.Status);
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
  EXPECT_NO_THROW(after.Load());
  EXPECT_TRUE(after.List().empty());
}

}  // namespace
}  // namespace kestrova
