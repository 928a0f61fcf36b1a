// The headless program from outside: started as a process, driven over WebSocket and UDP on
// 127.0.0.1, observed through its output log, stopped with SIGTERM.

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "web_test_client.h"

extern char** environ;

namespace kestrova {
namespace {

using testing::TTestClient;

class TProcess {
 public:
  explicit TProcess(std::vector<std::string> args) {
    args.insert(args.begin(), KESTROVA_BINARY);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    OutFd = out[0];
    ErrFd = err[0];
  }
  ~TProcess() {
    if (Pid > 0 && !Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    close(OutFd);
    close(ErrFd);
  }

  // Next line of standard output; empty after the time-out or at its end.
  std::string ReadLine(int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Out.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{OutFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[1024];
      const ssize_t n = read(OutFd, buffer, sizeof buffer);
      if (n <= 0) return {};
      Out.append(buffer, static_cast<size_t>(n));
    }
    const size_t nl = Out.find('\n');
    std::string line = Out.substr(0, nl);
    Out.erase(0, nl + 1);
    return line;
  }

  // Exit status after the process ends by itself (within the time-out), or -1.
  int Wait(int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  std::string ErrorText() {
    fcntl(ErrFd, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ErrFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

  pid_t Pid = -1;

 private:
  int OutFd = -1, ErrFd = -1;
  bool Exited = false;
  std::string Out;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (bounded) until the file holds text.
bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

uint16_t PortOf(const std::string& line) { return static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))); }

const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";  // the A key's assignment code
const std::string KeyUpA = R"({"dev":"input","op":"KeyUp","code":1966080})";  // the A key's assignment code

TEST(HeadlessRunTest, BrowserClientDrivesTheOutputOverAWebSocket) {
  const std::string log = ::testing::TempDir() + "kestrova_headless_browser.log";
  std::remove(log.c_str());
  TProcess program({"--headless", "--port", "0", "--output", "log:" + log});
  ASSERT_EQ(program.ReadLine(), "URL to use in the Wii U Internet Browser:");
  const std::string address = program.ReadLine();
  ASSERT_EQ(address.rfind("http://", 0), 0u) << address;
  const uint16_t port = PortOf(address);

  TTestClient client(port);
  EXPECT_EQ(client.Request("GET", "/jquery.min.js").Status, 200);
  TTestClient socket(port);
  ASSERT_EQ(socket.Upgrade().Status, 101);
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, R"({"wiiUGamePad":{"hold":32768}})")));
  EXPECT_TRUE(WaitForText(log, KeyDownA));
  ASSERT_TRUE(socket.Send(TTestClient::Frame(1, R"({"wiiUGamePad":{"hold":0}})")));
  EXPECT_TRUE(WaitForText(log, KeyUpA));

  kill(program.Pid, SIGTERM);
  EXPECT_EQ(program.Wait(), 0) << program.ErrorText();
  EXPECT_TRUE(socket.WaitClosed());
  std::remove(log.c_str());
}

TEST(HeadlessRunTest, HomebrewClientDrivesTheOutputOverUdp) {
  const std::string log = ::testing::TempDir() + "kestrova_headless_homebrew.log";
  std::remove(log.c_str());
  TProcess program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log});
  ASSERT_EQ(program.ReadLine(), "IP address to use in the homebrew:");
  const uint16_t port = PortOf(program.ReadLine());

  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string message = R"({"wiiRemotes":[{"order":1,"hold":2048}]})";
  sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
  EXPECT_TRUE(WaitForText(log, KeyDownA));

  kill(program.Pid, SIGINT);
  EXPECT_EQ(program.Wait(), 0) << program.ErrorText();
  std::remove(log.c_str());
}

TEST(HeadlessRunTest, APortInUseFailsWithTheStartMessage) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  TProcess program({"--headless", "--port", std::to_string(ntohs(addr.sin_port)), "--output", "log:/dev/null"});
  EXPECT_EQ(program.Wait(), 1);
  EXPECT_NE(program.ErrorText().find("Server could not be started! Try changing the port number and click on Start "
                                     "again. Your firewall may also block this application."),
            std::string::npos);
  close(fd);
}

TEST(HeadlessRunTest, CommandLineAnswers) {
  {
    TProcess program({"--version"});
    EXPECT_EQ(program.ReadLine(), "0.13.0");
    EXPECT_EQ(program.Wait(), 0);
  }
  {
    TProcess program({"--headless", "--mouse-speed", "99"});
    EXPECT_EQ(program.Wait(), 2);
    const std::string text = program.ErrorText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  {
    TProcess program({"--help"});
    EXPECT_EQ(program.ReadLine().rfind("Usage: kestrova", 0), 0u);
    EXPECT_EQ(program.Wait(), 0);
  }
}

}  // namespace
}  // namespace kestrova
