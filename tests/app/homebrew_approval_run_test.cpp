// Homebrew consoles from another host: the real program in this network namespace, the console in
// a namespace of its own behind a veth pair, so its datagrams come from an address that is not
// loopback. Needs root (CI runs as root); skipped otherwise.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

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
  // Sends one datagram from inside the namespace.
  void Send(uint16_t port, const std::string& text) const {
    Inside([&] {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      inet_pton(AF_INET, Target.c_str(), &to.sin_addr);
      sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      close(fd);
    });
  }
  // Lets the namespace send from any address of network (a local route there) and routes the
  // answers here back to it, so those datagrams pass any reverse path check on the way in.
  bool AddForgedSources(const std::string& network) const {
    return Run("ip netns exec " + Name + " ip route add local " + network + " dev lo") &&
           Run("ip route add " + network + " via " + Address + " dev " + Here);
  }
  // Runs work on a thread of our own that is inside the namespace; false when it cannot enter.
  bool Inside(const std::function<void()>& work) const {
    bool entered = false;
    std::thread thread([&] {
      const int ns = open(("/var/run/netns/" + Name).c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0) return;
      entered = setns(ns, CLONE_NEWNET) == 0;
      close(ns);
      if (entered) work();
    });
    thread.join();
    return entered;
  }
  bool Ready = false;
  std::string Name, Here, Address, Target;
};

// The program's UDP socket at port as /proc/PID/net/udp shows it: bytes waiting, datagrams dropped.
struct TSocketState {
  bool Found = false;
  unsigned long Queued = 0, Drops = 0;
};

TSocketState UdpSocketState(pid_t pid, uint16_t port) {
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  char local[32];
  std::snprintf(local, sizeof local, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localAddress, remote, state, queues, field;
    fields >> slot >> localAddress >> remote >> state >> queues;
    if (localAddress.size() < 5 || localAddress.substr(localAddress.size() - 5) != local) continue;
    TSocketState socketState;
    socketState.Found = true;
    socketState.Queued = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
    while (fields >> field) socketState.Drops = std::stoul(field);  // the last column
    return socketState;
  }
  return {};
}

// A line of /proc/PID/status such as "VmRSS:", in kB; -1 when absent.
long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// Datagrams taken by the applications of pid's network namespace so far (Udp InDatagrams).
unsigned long UdpDatagramsRead(pid_t pid) {
  std::ifstream snmp("/proc/" + std::to_string(pid) + "/net/snmp");
  std::string names, values;
  while (std::getline(snmp, names) && std::getline(snmp, values)) {
    if (names.rfind("Udp:", 0) != 0) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "InDatagrams") return std::stoul(value);
  }
  return 0;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Forged senders come from 10.200.0.0/15: room for 131,072 of them.
const std::string ForgedNetwork = "10.200.0.0/15";
constexpr uint32_t FirstForged = 0x0AC80000u;

// Sends one datagram from each of count addresses of the forged network (FirstForged + first + i)
// to program at port. Between batches it waits until the program has read what its socket holds,
// so that none is dropped for want of room, and collects its standard error; it gives up when the
// program stops reading for 2 s. How many were sent.
size_t SendFromForgedAddresses(const TConsoleHost& host, TProgram& program, uint16_t port, uint32_t first,
                               uint32_t count) {
  size_t sent = 0;
  host.Inside([&] {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, host.Target.c_str(), &to.sin_addr);
    for (uint32_t i = 0; i < count; ++i) {
      iovec part{const_cast<char*>(PressA.data()), PressA.size()};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
      msghdr message{};
      message.msg_name = &to;
      message.msg_namelen = sizeof to;
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      // The source address of this one datagram.
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = IPPROTO_IP;
      header->cmsg_type = IP_PKTINFO;
      header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
      in_pktinfo source{};
      source.ipi_spec_dst.s_addr = htonl(FirstForged + first + i);
      std::memcpy(CMSG_DATA(header), &source, sizeof source);
      if (sendmsg(fd, &message, 0) != static_cast<ssize_t>(PressA.size())) break;
      ++sent;
      if (sent % 100 != 0 && i + 1 != count) continue;
      int waited = 0;
      for (; waited < 2000 && UdpSocketState(program.Pid, port).Queued > 0; ++waited) {
        program.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      program.Errors();
      if (waited == 2000) break;
    }
    close(fd);
  });
  return sent;
}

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

TEST_F(HomebrewApprovalRunTest, AFloodOfForgedSendersGetsFewNoticesAndKeepsNoMemory) {
  const auto started = std::chrono::steady_clock::now();
  const uint16_t port = Start({});
  if (!Host->AddForgedSources(ForgedNetwork)) GTEST_SKIP() << "no route for forged senders (" << ForgedNetwork << ")";
  const pid_t pid = Program->Pid;
  ASSERT_TRUE(UdpSocketState(pid, port).Found);
  // The first refusals allocate what the listening thread keeps anyway.
  ASSERT_EQ(SendFromForgedAddresses(*Host, *Program, port, 0, 2000), 2000u);
  const long rssBefore = StatusKb(pid, "VmRSS:");
  const unsigned long readBefore = UdpDatagramsRead(pid);
  const unsigned long dropsBefore = UdpSocketState(pid, port).Drops;

  constexpr uint32_t Senders = 100000;
  ASSERT_EQ(SendFromForgedAddresses(*Host, *Program, port, 2000, Senders), Senders);
  const long rssAfter = StatusKb(pid, "VmRSS:");
  // Every one reached the program: none dropped at its socket, and at least that many read in
  // this namespace (others' datagrams can only add to it).
  EXPECT_EQ(UdpSocketState(pid, port).Drops - dropsBefore, 0u);
  EXPECT_GE(UdpDatagramsRead(pid) - readBefore, Senders);

  // The real console is still told once the flood is over.
  const std::string told = "refused input from " + Host->Address;
  bool realTold = false;
  for (int i = 0; i < 100 && !realTold; ++i) {
    Host->Send(port, PressA);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    realTold = Program->Errors().find(told) != std::string::npos;
  }
  EXPECT_TRUE(realTold) << Program->Errors();
  Stop();
  const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string errors = Program->Errors();
  const size_t notices = Count(errors, "refused input from ");
  // At most five notices in any second of the run.
  const size_t bound = 5 * (static_cast<size_t>(std::ceil(runSeconds)) + 1);
  EXPECT_LE(notices, bound) << "in " << runSeconds << " s";
  EXPECT_EQ(Count(errors, told), 1u);
  EXPECT_EQ(ReadFile(Log()).find("KeyDown"), std::string::npos);
  // Refusing 100,000 senders keeps no record of each: a few bytes apiece would be megabytes.
  ASSERT_GT(rssBefore, 0);
  EXPECT_LT(rssAfter - rssBefore, 2048) << "kB more after the flood";
  RecordProperty("notices", static_cast<int>(notices));
  RecordProperty("seconds", static_cast<int>(std::ceil(runSeconds)));
  RecordProperty("rss_kb_before", static_cast<int>(rssBefore));
  RecordProperty("rss_kb_after", static_cast<int>(rssAfter));
  std::cout << "flood of " << Senders << " forged senders: " << notices << " refusal lines in " << runSeconds
            << " s; VmRSS " << rssBefore << " kB before, " << rssAfter << " kB after\n";
}

TEST_F(HomebrewApprovalRunTest, PairApprovesTheFirstConsoleThatSends) {
  uint16_t port = Start({"--pair"});
  EXPECT_EQ(Program->ReadLineStartingWith("Pairing:"), "Pairing: the first new console that sends in the next 5 minutes is approved.");
  EXPECT_TRUE(PressArrives(port));
  EXPECT_EQ(Program->ReadLineStartingWith("Approved"), "Approved the console at " + Host->Address + "; it is kept for later starts.");
  Stop();
  // The log says whom pairing let in, too.
  const std::string errors = Program->Errors();
  EXPECT_NE(errors.find("approved the console at " + Host->Address), std::string::npos) << errors;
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
