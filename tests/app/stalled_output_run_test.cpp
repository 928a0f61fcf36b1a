// The program with an output that stalls (its log is a pipe nobody reads for a while): the input
// that arrives meanwhile over UDP or a WebSocket must not pile up. Once the output moves again
// about a queue's worth of passes follow, and a release sent last is among them, so no key stays
// held.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program_process.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::SendDatagram;
using testing::TProgram;
using testing::TTestClient;

const std::string Neutral = R"({"wiiUGamePad":{"hold":0}})";
const std::string HoldA = R"({"wiiUGamePad":{"hold":32768}})";
// A's key in the start-up mapping, as the log writes it.
const std::string KeyDownA = R"("op":"KeyDown","code":1966080)";
const std::string KeyUpA = R"("op":"KeyUp","code":1966080)";

// The read end of the program's log: a pipe of one page, read by a thread that can be held.
class TStallableLog {
 public:
  explicit TStallableLog(const fs::path& path) {
    fs::remove(path);
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    // Open before the program does, so that its open for writing does not wait.
    Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (Fd < 0) throw std::runtime_error("open fifo");
    fcntl(Fd, F_SETPIPE_SZ, 4096);
    Reader = std::thread([this] { Read(); });
  }
  ~TStallableLog() {
    Stop = true;
    Reader.join();
    close(Fd);
  }

  void Hold(bool on) { Held = on; }
  // Bytes in the pipe now.
  int Buffered() const {
    int n = 0;
    ioctl(Fd, FIONREAD, &n);
    return n;
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(TextLock);
    return Lines;
  }
  bool WaitFor(const std::function<bool(const std::string&)>& done, int ms = 5000) {
    for (int i = 0; i < ms / 5; ++i) {
      if (done(Text())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  void Read() {
    char buffer[4096];
    while (!Stop) {
      if (Held) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const ssize_t n = read(Fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(TextLock);
        Lines.append(buffer, static_cast<size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  int Fd = -1;
  std::atomic<bool> Held{false}, Stop{false};
  std::mutex TextLock;
  std::string Lines;
  std::thread Reader;
};

// Bytes waiting in the receive queue of the program's UDP socket on port, from /proc/net/udp.
int UdpBacklog(uint16_t port) {
  std::ifstream table("/proc/net/udp");
  std::string line;
  char local[16];
  std::snprintf(local, sizeof local, ":%04X ", port);
  while (std::getline(table, line)) {
    if (line.find(local) == std::string::npos || line.find(local) > 20) continue;
    std::istringstream fields(line);
    std::string slot, localAddress, remote, state, queues;
    fields >> slot >> localAddress >> remote >> state >> queues;  // tx_queue:rx_queue in hex
    return std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
  }
  return 0;
}

int Count(const std::string& text, const std::string& what, size_t from = 0) {
  int n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// send: one input message; drained: whether the program has read everything sent from its socket.
void ExpectNoPileUp(TProgram& program, TStallableLog& log, const std::function<void(const std::string&)>& send,
                    const std::function<bool()>& drained) {
  // Fill the pipe until the program blocks writing a pass to it.
  log.Hold(true);
  int last = -1, same = 0;
  for (int i = 0; i < 5000 && same < 30; ++i) {
    send(i % 2 ? Neutral : R"({"wiiUGamePad":{"hold":16384}})");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int now = log.Buffered();
    same = now == last && now > 3000 ? same + 1 : 0;
    last = now;
  }
  ASSERT_EQ(same, 30) << "the pipe never filled: " << log.Buffered() << " bytes";
  // The output stalls in a pass. A is held for 395 messages and released by the last 5.
  for (int i = 1; i <= 400; ++i) send(i <= 395 ? HoldA : Neutral);
  for (int i = 0; i < 300 && !drained(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(drained()) << "the program stopped reading while its output stalled";
  log.Hold(false);
  EXPECT_TRUE(log.WaitFor([](const std::string& text) { return text.find(KeyUpA) != std::string::npos; }))
      << "A's release was lost: A stays held\n"
      << program.Errors();
  const std::string text = log.Text();
  const size_t pressed = text.find(KeyDownA);
  ASSERT_NE(pressed, std::string::npos);
  std::string keys;  // the key events, for a failure's message
  for (size_t at = text.find("\"op\":\"Key"); at != std::string::npos; at = text.find("\"op\":\"Key", at + 1))
    keys += text.substr(at, text.find('}', at) - at) + "\n";
  // A held key is sent down with each pass; the release comes once, after the last of them.
  EXPECT_EQ(Count(text, KeyUpA), 1) << keys;
  EXPECT_GT(text.rfind(KeyUpA), text.rfind(KeyDownA)) << keys;
  // The pass that took A's press and those after it: the newest queue's worth, not 400.
  const int passes = Count(text, R"("op":"SendQueue")", pressed);
  EXPECT_LE(passes, 12) << "passes after the stall";
  EXPECT_GE(passes, 2);
}

TEST(StalledOutputRunTest, InputThatArrivesWhileTheOutputStallsDoesNotPileUp) {
  const fs::path folder = fs::path(::testing::TempDir()) / "kestrova_stalled_output";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* transport : {"UDP", "WebSocket"}) {
    SCOPED_TRACE(transport);
    const bool udp = std::string(transport) == "UDP";
    TStallableLog log(folder / (std::string(transport) + ".log"));
    TProgram program({"--headless", "--client", udp ? "homebrew" : "browser", "--port", "0", "--no-pairing",
                      "--output", "log:" + (folder / (std::string(transport) + ".log")).string(),
                      "--pointer-smoothing", "off"});
    program.ReadLine();  // the caption
    const std::string address = program.ReadLine();
    ASSERT_NE(address.rfind(':'), std::string::npos) << address << program.Errors();
    const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    if (udp) {
      ExpectNoPileUp(
          program, log, [port](const std::string& text) { SendDatagram(port, text); },
          [port] { return UdpBacklog(port) == 0; });
    } else {
      TTestClient socket(port);
      ASSERT_EQ(socket.Upgrade("/").Status, 101);
      // The connection's own thread runs the stalled pass; TCP keeps what comes meanwhile, and the
      // thread reads it all before it handles again.
      ExpectNoPileUp(
          program, log, [&socket](const std::string& text) { socket.Send(TTestClient::Frame(1, text)); },
          [] { return true; });
    }
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
  }
}

}  // namespace
}  // namespace kestrova
