// Homebrew consoles from another host: the real program in this network namespace, the console in
// a namespace of its own behind a veth pair, so its datagrams come from an address that is not
// loopback. Needs root (CI runs as root); skipped otherwise.

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "program_process.h"

namespace kestrova {
namespace {

using testing::ReadFile;
using testing::TProgram;
using testing::WaitForText;

const std::string KeyDownA = R"({"dev":"input","op":"KeyDown","code":1966080})";
const std::string PressA = R"({"wiiRemotes":[{"order":1,"hold":2048}]})";

uint16_t PortOf(const std::string& line) { return static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))); }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A second host: a namespace with one end of a veth pair (10.77.N.2), the other end here (10.77.N.1).
class TConsoleHost {
 public:
  TConsoleHost() {
    const int n = static_cast<int>(getpid() % 200) + 1;
    Name = "kestrova-test-" + std::to_string(getpid());
    Here = "kv" + std::to_string(getpid()) + "a";
    const std::string there = "kv" + std::to_string(getpid()) + "b";
    Address = "10.77." + std::to_string(n) + ".2";
    const std::string net = "10.77." + std::to_string(n);
    Ready = Run("ip netns add " + Name) && Run("ip link add " + Here + " type veth peer name " + there) &&
            Run("ip link set " + there + " netns " + Name) && Run("ip addr add " + net + ".1/30 dev " + Here) &&
            Run("ip link set " + Here + " up") &&
            Run("ip netns exec " + Name + " ip addr add " + Address + "/30 dev " + there) &&
            Run("ip netns exec " + Name + " ip link set " + there + " up") &&
            Run("ip netns exec " + Name + " ip link set lo up");
    Target = net + ".1";
  }
  ~TConsoleHost() {
    Run("ip netns del " + Name);
    Run("ip link del " + Here);
  }
  // Sends one datagram from inside the namespace (a thread of our own enters it).
  void Send(uint16_t port, const std::string& text) const {
    std::thread sender([&] {
      const int ns = open(("/var/run/netns/" + Name).c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) return;
      close(ns);
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      inet_pton(AF_INET, Target.c_str(), &to.sin_addr);
      sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      close(fd);
    });
    sender.join();
  }
  bool Ready = false;
  std::string Name, Here, Address, Target;
};

class HomebrewApprovalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    Host = std::make_unique<TConsoleHost>();
    if (!Host->Ready) GTEST_SKIP() << "no network namespace could be made (ip netns)";
    std::random_device random;
    Folder = (std::filesystem::temp_directory_path() / ("kestrova-homebrew-" + std::to_string(random()))).string();
    std::filesystem::create_directories(Folder);
    setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    Host.reset();
    std::error_code ec;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, ec);
  }
  // Starts the homebrew program with extra options; returns its port.
  uint16_t Start(std::vector<std::string> extra) {
    std::remove(Log().c_str());
    std::vector<std::string> args = {"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + Log()};
    args.insert(args.end(), extra.begin(), extra.end());
    Program = std::make_unique<TProgram>(args);
    EXPECT_EQ(Program->ReadLine(), "IP address to use in the homebrew:");
    return PortOf(Program->ReadLine());
  }
  void Stop() {
    kill(Program->Pid, SIGINT);
    EXPECT_EQ(Program->Wait(), 0);
  }
  // Sends presses for a while; true when one got through.
  bool PressArrives(uint16_t port) {
    for (int i = 0; i < 10; ++i) {
      Host->Send(port, PressA);
      if (ReadFile(Log()).find(KeyDownA) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WaitForText(Log(), KeyDownA);
  }
  std::string Log() const { return Folder + "/output.log"; }
  std::unique_ptr<TConsoleHost> Host;
  std::unique_ptr<TProgram> Program;
  std::string Folder;
};

TEST_F(HomebrewApprovalRunTest, AnUnapprovedConsoleDrivesNothingUntilApproved) {
  uint16_t port = Start({});
  for (int i = 0; i < 5; ++i) Host->Send(port, PressA);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadFile(Log()).find("KeyDown"), std::string::npos);
  Stop();
  const std::string errors = Program->Errors();
  const std::string refused = "refused input from " + Host->Address;
  EXPECT_NE(errors.find(refused), std::string::npos) << errors;
  EXPECT_EQ(errors.find(refused), errors.rfind(refused)) << "told once: " << errors;
  EXPECT_NE(errors.find("--allow " + Host->Address), std::string::npos) << errors;

  port = Start({"--allow", Host->Address});
  EXPECT_TRUE(PressArrives(port));
  Stop();
  // Kept for the next start.
  port = Start({});
  EXPECT_TRUE(PressArrives(port));
  Stop();
}

TEST_F(HomebrewApprovalRunTest, PairApprovesTheFirstConsoleThatSends) {
  uint16_t port = Start({"--pair"});
  EXPECT_EQ(Program->ReadLineStartingWith("Pairing:"), "Pairing: the first new console that sends in the next 2 minutes is approved.");
  EXPECT_TRUE(PressArrives(port));
  EXPECT_EQ(Program->ReadLineStartingWith("Approved"), "Approved the console at " + Host->Address + "; it is kept for later starts.");
  Stop();
  port = Start({});
  EXPECT_TRUE(PressArrives(port));
  Stop();
}

TEST_F(HomebrewApprovalRunTest, NoPairingTakesEveryConsoleOfTheLocalNetwork) {
  const uint16_t port = Start({"--no-pairing"});
  EXPECT_TRUE(PressArrives(port));
  Stop();
}

}  // namespace
}  // namespace kestrova
