// The headless program from outside: started as a process, driven over WebSocket and UDP on
// 127.0.0.1, observed through its output log, stopped with SIGTERM.

#include <arpa/inet.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "program_process.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::SendDatagram;
using testing::TProgram;
using testing::TTestClient;
using testing::WaitForText;

uint16_t PortOf(const std::string& line) { return static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))); }

// 1966080 is 0x1E << 16: the scan code sits above the low 16 bits. The text must match the log's
// JSON to the character, since it is searched for as plain text.
const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";  // the A key's assignment code
const std::string KeyUpA = R"({"dev":"input","op":"KeyUp","code":1966080})";  // the A key's assignment code

TEST(HeadlessRunTest, BrowserClientDrivesTheOutputOverAWebSocket) {
  const std::string log = ::testing::TempDir() + "kestrova_headless_browser.log";
  std::remove(log.c_str());
  TProgram program({"--headless", "--port", "0", "--output", "log:" + log, "--no-pairing"});
  ASSERT_EQ(program.ReadLine(), "URL to use in the Wii U Internet Browser:");
  const std::string address = program.ReadLine();
  ASSERT_EQ(address.rfind("http://", 0), 0u) << address;
  const uint16_t port = PortOf(address);

  TTestClient client(port);
  EXPECT_EQ(client.Request("GET", "/jquery.min.js").Status, 200);
  TTestClient socket(port);
  ASSERT_EQ(socket.Upgrade().Status, 101);
  // The program's first frame: the screen layout, here without regions.
  const auto layout = socket.ReadFrame();
  EXPECT_EQ(layout.Opcode, 1);
  EXPECT_EQ(layout.Payload, R"({"version":1,"profile":"Default","width":854,"height":480,"regions":[]})");
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, R"({"wiiUGamePad":{"hold":32768}})")));
  EXPECT_TRUE(WaitForText(log, KeyDownA));
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, R"({"wiiUGamePad":{"hold":0}})")));
  EXPECT_TRUE(WaitForText(log, KeyUpA));

  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  EXPECT_TRUE(socket.WaitClosed());
  std::remove(log.c_str());
}

// Ends the program with SIGINT where the browser test uses SIGTERM; both have to give a clean exit
// with status 0.
TEST(HeadlessRunTest, HomebrewClientDrivesTheOutputOverUdp) {
  const std::string log = ::testing::TempDir() + "kestrova_headless_homebrew.log";
  std::remove(log.c_str());
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log});
  ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:");
  const uint16_t port = PortOf(program.ReadLine());

  SendDatagram(port, R"({"wiiRemotes":[{"order":1,"hold":2048}]})");
  EXPECT_TRUE(WaitForText(log, KeyDownA));

  kill(program.Pid, SIGINT);
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  std::remove(log.c_str());
}

// Scripts start it with --port 0 and read the port from this line of standard error: it must name
// the port that answers, the one the address lines show.
TEST(HeadlessRunTest, ListeningLineNamesThePortThatAnswers) {
  const std::string log = ::testing::TempDir() + "kestrova_listening_line.log";
  const struct {
    std::string Client, Protocol;
  } cases[] = {{"browser", "TCP"}, {"homebrew", "UDP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Client);
    std::remove(log.c_str());
    TProgram program({"--headless", "--client", c.Client, "--port", "0", "--output", "log:" + log, "--no-pairing"});
    const std::string line = program.ReadErrorLineStartingWith("kestrova: listening on ");
    std::smatch number;
    // The pattern has to match the whole line, and its first digit cannot be 0, so a program that
    // echoed the requested "--port 0" would fail.
    ASSERT_TRUE(std::regex_match(line, number, std::regex("kestrova: listening on " + c.Protocol + " port ([1-9][0-9]*)")))
        << line << "\n" << program.Errors();
    const int port = std::stoi(number[1]);
    ASSERT_LE(port, 65535);
    program.ReadLine();  // the heading
    // Standard output and standard error have to agree on the port.
    EXPECT_EQ(PortOf(program.ReadLine()), port);

    if (c.Protocol == "TCP") {
      TTestClient client(static_cast<uint16_t>(port));
      EXPECT_EQ(client.Request("GET", "/jquery.min.js").Status, 200);
    } else {
      SendDatagram(static_cast<uint16_t>(port), R"({"wiiRemotes":[{"order":1,"hold":2048}]})");
      EXPECT_TRUE(WaitForText(log, KeyDownA));
    }
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
  }
  std::remove(log.c_str());
}

TEST(HeadlessRunTest, APortInUseFailsWithTheStartMessage) {
  // The test holds the port itself: bound to port 0 on all interfaces, the socket gets a free port
  // that getsockname then reveals. It stays open until the program has ended, or the port would be
  // free again.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  TProgram program({"--headless", "--port", std::to_string(ntohs(addr.sin_port)), "--output", "log:/dev/null"});
  // No signal is sent, so the program has to give up by itself. Status 1 is a failed start; a bad
  // command line gives 2.
  EXPECT_EQ(program.Wait(), 1);
  const std::string errors = program.Errors();
  EXPECT_NE(errors.find("Server could not be started! Choose another port with --port, or end the program that uses "
                        "this one. Your firewall may also block this application."),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("click on Start"), std::string::npos) << "there is no Start button here";
  // The port is taken before any output is made.
  EXPECT_EQ(errors.find("keyboard and mouse output"), std::string::npos) << errors;
  // Scripts take this line as the sign that the port answers, so it must not appear when the start
  // failed.
  EXPECT_EQ(errors.find("kestrova: listening on"), std::string::npos) << errors;
  close(fd);
}

TEST(HeadlessRunTest, CommandLineAnswers) {
  {
    TProgram program({"--version"});
    // The version is compared in full, so raising the program's version means changing this text
    // too.
    EXPECT_EQ(program.ReadLine(), "0.13.0");
    EXPECT_EQ(program.Wait(), 0);
  }
  {
    TProgram program({"--headless", "--mouse-speed", "99"});
    EXPECT_EQ(program.Wait(), 2);
    const std::string text = program.Errors();
    // Exactly one line break means one line of error, with no usage text after it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  {
    TProgram program({"--help"});
    EXPECT_EQ(program.ReadLine().rfind("Usage: kestrova", 0), 0u);
    EXPECT_EQ(program.Wait(), 0);
  }
}

}  // namespace
}  // namespace kestrova
