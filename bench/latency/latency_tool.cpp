// End-to-end latency of the real headless program: a press of the GamePad's A button sent over
// UDP or a WebSocket on 127.0.0.1, timed until the program's output log (a pipe) shows the
// KeyDown of the A key it is mapped to at start. Paced at one press every 10 ms (the console's
// rate) and flat out, then how late a press right after the flood comes out, plus the loopback
// floor from a UDP ping-pong between two sockets.
//
// The browser is paired first with the code the program prints, as a console's would be; with
// --no-pairing the program is started without pairing, to compare. --load N keeps N busy loops
// running at normal priority for the whole run, as a game beside the program would.
//
//   kestrova_latency [--program PATH] [--presses N] [--flat-seconds S] [--no-pairing] [--load N]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_process.h"

namespace {

using kestrova::bench::BindToLoopback;
using kestrova::bench::Fail;
using kestrova::bench::TProgram;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const PressText = R"({"wiiUGamePad":{"hold":32768}})";
const char* const ReleaseText = R"({"wiiUGamePad":{"hold":0}})";
const char* const KeyDownA = R"("op":"KeyDown","code":1966080)";  // the A key, 0x001E0000
const char* const KeyUpA = R"("op":"KeyUp","code":1966080)";
// B, pressed once after a flood of A: its KeyDown cannot be one of the flood's.
const char* const PressBText = R"({"wiiUGamePad":{"hold":16384}})";
const char* const KeyDownB = R"("op":"KeyDown","code":3145728)";  // the B key, 0x00300000

struct TOptions {
  std::string Program = KESTROVA_PROGRAM_PATH;
  int Presses = 2000;
  double FlatSeconds = 3.0;
  bool Pairing = true;
  int Load = 0;
};

// Threads that only burn CPU, at the priority a game's threads have.
class TBusyLoops {
 public:
  explicit TBusyLoops(int count) {
    for (int i = 0; i < count; ++i)
      Threads.emplace_back([this] {
        // A game's priority, whatever the measuring thread has.
        sched_param normal{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        volatile uint64_t spins = 0;
        while (!Stop.load(std::memory_order_relaxed)) spins = spins + 1;
      });
  }
  ~TBusyLoops() {
    Stop = true;
    for (std::thread& t : Threads) t.join();
  }

 private:
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Threads;
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

class ISender {
 public:
  virtual ~ISender() = default;
  virtual void Send(const char* text) = 0;
};

class TUdpSender : public ISender {
 public:
  explicit TUdpSender(int port) {
    Socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("UDP connect failed");
  }
  ~TUdpSender() override { close(Socket); }
  void Send(const char* text) override {
    // A full socket buffer or a refused port (nothing listening yet) is not an error here.
    (void)send(Socket, text, std::strlen(text), MSG_DONTWAIT);
  }

 private:
  int Socket = -1;
};

// Pairs like a console's browser: posts the code, returns the cookie ("name=value") it is given.
std::string PairBrowser(int port, const std::string& code) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  http::request<http::string_body> request(http::verb::post, "/pair", 11);
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(http::field::content_type, "application/x-www-form-urlencoded");
  request.body() = "code=" + code;
  request.prepare_payload();
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> answer;
  http::read(socket, buffer, answer);
  const std::string cookie(answer[http::field::set_cookie]);
  if (answer.result_int() != 302 || cookie.empty()) Fail("pairing with the printed code failed");
  return cookie.substr(0, cookie.find(';'));
}

class TWebSocketSender : public ISender {
 public:
  TWebSocketSender(int port, const std::string& cookie) : Stream(Context) {
    namespace asio = boost::asio;
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    Stream.next_layer().connect(endpoint);
    Stream.next_layer().set_option(asio::ip::tcp::no_delay(true));
    if (!cookie.empty()) {
      Stream.set_option(boost::beast::websocket::stream_base::decorator(
          [cookie](boost::beast::websocket::request_type& request) { request.set(boost::beast::http::field::cookie, cookie); }));
    }
    Stream.handshake("127.0.0.1:" + std::to_string(port), "/");
    Stream.text(true);
  }
  ~TWebSocketSender() override {
    boost::system::error_code ignored;
    Stream.close(boost::beast::websocket::close_code::normal, ignored);
  }
  void Send(const char* text) override { Stream.write(boost::asio::buffer(text, std::strlen(text))); }

 private:
  boost::asio::io_context Context;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> Stream;
};

struct TFigures {
  std::vector<double> Micros;
  int Lost = 0;
  // Each timed press: when it was sent and when its KeyDown was read.
  std::vector<std::pair<Clock::time_point, Clock::time_point>> Times;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void PrintRow(const char* label, const TFigures& f) {
  std::printf("%-28s %6zu %5d %9.1f %9.1f %9.1f\n", label, f.Micros.size(), f.Lost, Percentile(f.Micros, 0.5),
              Percentile(f.Micros, 0.99), f.Micros.empty() ? 0.0 : *std::max_element(f.Micros.begin(), f.Micros.end()));
}

// Presses and releases until the program answers, so that the server is known to listen.
bool WarmUp(TProgram& program, ISender& sender) {
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline && program.Alive()) {
    sender.Send(PressText);
    if (program.WaitFor(KeyDownA, Clock::now() + 100ms)) {
      sender.Send(ReleaseText);
      return program.WaitFor(KeyUpA, Clock::now() + 1s);
    }
  }
  return false;
}

TFigures Paced(TProgram& program, ISender& sender, int presses, Clock::duration interval) {
  TFigures figures;
  auto next = Clock::now();
  for (int i = 0; i < presses; ++i) {
    std::this_thread::sleep_until(next);
    next += interval;
    const auto sent = Clock::now();
    sender.Send(PressText);
    if (program.WaitFor(KeyDownA, sent + 1s)) {
      const auto seen = Clock::now();
      figures.Micros.push_back(Micros(seen - sent));
      figures.Times.emplace_back(sent, seen);
    } else {
      ++figures.Lost;
    }
    std::this_thread::sleep_until(next);
    next += interval;
    sender.Send(ReleaseText);
    if (!program.WaitFor(KeyUpA, Clock::now() + 1s)) ++figures.Lost;
  }
  return figures;
}

struct TFlatOut {
  long Sent = 0;
  long KeyDowns = 0;
  double Seconds = 0;
  long RssStartKb = 0, RssMaxKb = 0, RssEndKb = 0;
  bool Alive = false;
  bool AnswersAfter = false;
  // From the end of the flood to the KeyDown of a press sent then; negative: not within 10 s.
  double NextPressMs = -1;
};

TFlatOut FlatOut(TProgram& program, ISender& sender, double seconds) {
  TFlatOut result;
  result.RssStartKb = result.RssMaxKb = program.ResidentKb();
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    for (int i = 0; i < 256; ++i) {
      sender.Send((result.Sent & 1) ? ReleaseText : PressText);
      ++result.Sent;
    }
    result.KeyDowns += program.Drain(KeyDownA);
    if ((result.Sent & 0x3FFF) == 0) result.RssMaxKb = std::max(result.RssMaxKb, program.ResidentKb());
  }
  result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The press right after the flood: a backlog the program still works through delays it. Sent
  // again every 10 ms as a console sends its state: a datagram that finds the socket's buffer
  // still full is dropped by the system.
  const auto pressed = Clock::now();
  for (auto next = pressed; Clock::now() < pressed + 10s; next += 10ms) {
    sender.Send(PressBText);
    if (program.WaitFor(KeyDownB, next + 10ms)) {
      result.NextPressMs = Micros(Clock::now() - pressed) / 1000;
      break;
    }
  }
  std::this_thread::sleep_for(200ms);
  result.KeyDowns += program.Drain(KeyDownA);
  result.RssEndKb = program.ResidentKb();
  result.RssMaxKb = std::max(result.RssMaxKb, result.RssEndKb);
  result.Alive = program.Alive();
  // Still serving: one more release and press must come through.
  sender.Send(ReleaseText);
  std::this_thread::sleep_for(50ms);
  program.Drain(KeyDownA);
  sender.Send(PressText);
  result.AnswersAfter = result.Alive && program.WaitFor(KeyDownA, Clock::now() + 2s);
  return result;
}

// Round trips between two UDP sockets of this process at the same pace: what loopback alone costs.
TFigures LoopbackFloor(int count, Clock::duration interval) {
  int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in address = BindToLoopback(b);
  connect(a, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    char buffer[256];
    while (!stop) {
      pollfd p{b, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      ssize_t n = recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n > 0) sendto(b, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  });
  TFigures figures;
  auto next = Clock::now();
  char buffer[256];
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(next);
    next += interval;
    const auto sent = Clock::now();
    send(a, PressText, std::strlen(PressText), 0);
    pollfd p{a, POLLIN, 0};
    if (poll(&p, 1, 1000) > 0 && recv(a, buffer, sizeof buffer, 0) > 0) {
      figures.Micros.push_back(Micros(Clock::now() - sent) / 2);  // one way
    } else {
      ++figures.Lost;
    }
  }
  stop = true;
  echo.join();
  close(a);
  close(b);
  return figures;
}

#ifdef KESTROVA_STAGE_TIMES
constexpr bool StageTimes = true;
#else
constexpr bool StageTimes = false;
#endif

// The program's stage timestamps of each handled text (received, handling, parsed, passed,
// written; steady-clock nanoseconds), as a build with stage times writes them when it ends.
using TStageRecord = std::array<int64_t, 5>;
std::vector<TStageRecord> ReadStageRecords(const std::string& path) {
  std::vector<TStageRecord> records;
  std::ifstream in(path);
  TStageRecord r{};
  while (in >> r[0] >> r[1] >> r[2] >> r[3] >> r[4]) records.push_back(r);
  return records;
}

int64_t Nanos(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Where the time of each paced press went: from its send to the program's receipt, through the
// hand-over, the parse, the pass and the output write, to the tool's read of the log line.
void PrintStageTable(const std::string& label, const TFigures& figures, const std::vector<TStageRecord>& records) {
  static const char* const names[] = {"send -> received",   "received -> handling", "handling -> parsed",
                                      "parsed -> passed",   "passed -> written",    "written -> read by tool",
                                      "whole way"};
  constexpr size_t stages = std::size(names);
  std::vector<std::array<double, stages>> rows;
  for (const auto& [sent, seen] : figures.Times) {
    const int64_t s = Nanos(sent), e = Nanos(seen);
    // The first text the program took up after the send is the press (the tool waits for each).
    auto r = std::lower_bound(records.begin(), records.end(), s,
                              [](const TStageRecord& record, int64_t t) { return record[1] < t; });
    if (r == records.end() || (*r)[0] < s || (*r)[4] > e) continue;
    const int64_t at[] = {s, (*r)[0], (*r)[1], (*r)[2], (*r)[3], (*r)[4], e};
    std::array<double, stages> row{};
    for (size_t i = 0; i + 1 < std::size(at); ++i) row[i] = static_cast<double>(at[i + 1] - at[i]) / 1000;
    row[stages - 1] = static_cast<double>(e - s) / 1000;
    rows.push_back(row);
  }
  std::printf("%s: stages of %zu presses, microseconds\n", label.c_str(), rows.size());
  if (rows.empty()) return;
  // The slowest 1 % of presses: which stage their time went to.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[stages - 1] < b[stages - 1]; });
  const size_t slowFrom = rows.size() - std::max<size_t>(1, rows.size() / 100);
  std::printf("  %-24s %9s %9s %9s %16s\n", "", "p50", "p99", "max", "slowest 1 % mean");
  for (size_t i = 0; i < stages; ++i) {
    std::vector<double> values;
    double slow = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
      values.push_back(rows[k][i]);
      if (k >= slowFrom) slow += rows[k][i];
    }
    std::printf("  %-24s %9.1f %9.1f %9.1f %16.1f\n", names[i], Percentile(values, 0.5), Percentile(values, 0.99),
                *std::max_element(values.begin(), values.end()), slow / static_cast<double>(rows.size() - slowFrom));
  }
}

// The program listens for the given client type on a port it picks (TProgram reads which) and
// logs its output as JSON lines on standard output, which is the pipe.
std::vector<std::string> KestrovaArguments(const char* clientType, bool pairing) {
  std::vector<std::string> arguments = {"--headless", "--client", clientType, "--port", "0",
                                        "--output", "log:-"};
  if (!pairing) arguments.push_back("--no-pairing");
  return arguments;
}

// The machine's load average: figures taken on a busy machine say more about it than about us.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0;
  in >> one >> five;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (1 min), %.2f (5 min)", one, five);
  return text;
}

struct TTransport {
  const char* Name;
  const char* ClientType;
  bool WebSocket;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--program") {
      options.Program = value();
    } else if (arg == "--presses") {
      options.Presses = std::max(1, std::stoi(value()));
    } else if (arg == "--flat-seconds") {
      options.FlatSeconds = std::max(0.1, std::stod(value()));
    } else if (arg == "--no-pairing") {
      options.Pairing = false;
    } else if (arg == "--load") {
      options.Load = std::clamp(std::stoi(value()), 0, 64);
    } else if (arg == "--help" || arg == "-h") {
      std::printf("usage: kestrova_latency [--program PATH] [--presses N] [--flat-seconds S] [--no-pairing] [--load N]\n");
      std::exit(0);
    } else {
      Fail("unknown option " + arg + " (try --help)");
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const TOptions options = ParseOptions(argc, argv);
  // The paired browser goes into a list of its own, not the user's.
  char configFolder[] = "/tmp/kestrova-latency-XXXXXX";
  if (!mkdtemp(configFolder)) Fail("no temporary folder");
  setenv("XDG_CONFIG_HOME", configFolder, 1);
  const auto interval = 10ms;
  const std::string loadBefore = LoadAverage();
  // The console and the watcher of the output are not part of the PC's load: they run ahead of
  // the busy loops where the system allows it, as the program's input threads do, so that the
  // figures are the program's. The program inherits nothing: it sets its own threads.
  sched_param fifo{};
  fifo.sched_priority = sched_get_priority_min(SCHED_FIFO);
  const bool measuringAhead = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
  auto busy = std::make_unique<TBusyLoops>(options.Load);
  bool healthy = true;
  std::vector<std::pair<std::string, TFigures>> paced;
  std::vector<std::pair<std::string, TFlatOut>> flat;

  std::vector<std::pair<std::string, std::vector<TStageRecord>>> stageRecords;
  const std::string stageFile = std::string(configFolder) + "/stage-times";
  if (StageTimes) setenv("KESTROVA_STAGE_TIMES_FILE", stageFile.c_str(), 1);
  for (const TTransport& transport : {TTransport{"UDP", "homebrew", false}, TTransport{"WebSocket", "browser", true}}) {
    auto running =
        std::make_unique<TProgram>(options.Program, KestrovaArguments(transport.ClientType, options.Pairing));
    TProgram& program = *running;
    const int port = program.Port;
    std::unique_ptr<ISender> sender;
    if (transport.WebSocket) {
      std::string cookie;
      if (options.Pairing) {
        std::string line;
        if (!program.WaitFor("Pairing code", Clock::now() + 30s, &line)) Fail("the program printed no pairing code");
        // The line ends in the code as shown: "1234 5678".
        const std::string shown = line.substr(line.size() - 9);
        cookie = PairBrowser(port, shown.substr(0, 4) + shown.substr(5));
      }
      for (int attempt = 0; attempt < 100 && !sender; ++attempt) {
        try {
          sender = std::make_unique<TWebSocketSender>(port, cookie);
        } catch (const std::exception&) {
          if (!program.Alive()) break;
          std::this_thread::sleep_for(50ms);
        }
      }
      if (!sender) Fail(std::string("no WebSocket connection to the program on port ") + std::to_string(port));
    } else {
      sender = std::make_unique<TUdpSender>(port);
    }
    if (!WarmUp(program, *sender)) Fail(std::string("the program never answered over ") + transport.Name);
    paced.emplace_back(std::string(transport.Name) + " every 10 ms", Paced(program, *sender, options.Presses, interval));
    TFlatOut f = FlatOut(program, *sender, options.FlatSeconds);
    if (!f.Alive) {
      std::fprintf(stderr, "kestrova_latency: the program %s during the flat-out run over %s\n",
                   program.HowItEnded().c_str(), transport.Name);
      healthy = false;
    }
    flat.emplace_back(transport.Name, f);
    // A build with stage times writes them when the program ends.
    sender.reset();
    running.reset();
    if (StageTimes) stageRecords.emplace_back(paced.back().first, ReadStageRecords(stageFile));
  }
  const TFigures floor = LoopbackFloor(options.Presses, interval);
  busy.reset();

  std::printf("load average before %s, after %s; %d busy loops; measuring threads %s\n", loadBefore.c_str(),
              LoadAverage().c_str(), options.Load, measuringAhead ? "at real-time priority" : "at normal priority");
  std::printf("send -> KeyDown in the output log, microseconds\n");
  std::printf("%-28s %6s %5s %9s %9s %9s\n", "", "n", "lost", "p50", "p99", "max");
  for (const auto& [label, figures] : paced) PrintRow(label.c_str(), figures);
  PrintRow("loopback floor (one way)", floor);
  // Absolute times move with the machine; the goals are ratios within this run.
  const double floor50 = std::max(1.0, Percentile(floor.Micros, 0.5));
  // A machine whose own loopback tail is long (a busy host under a virtual machine) gets a tail
  // goal relative to it.
  const double floor99 = Percentile(floor.Micros, 0.99);
  const double p99Goal = std::max(options.Load > 0 ? 2000.0 : 1000.0, floor99 > 330 ? 3 * floor99 : 0.0);
  std::printf("goals: p50 <= 3x the floor's p50, p99 <= %.0f us%s, nothing lost\n", p99Goal,
              p99Goal > (options.Load > 0 ? 2000 : 1000) ? " (3x the floor's p99, which is above 330 us)" : "");
  for (const auto& [label, figures] : paced) {
    const double p50 = Percentile(figures.Micros, 0.5), p99 = Percentile(figures.Micros, 0.99);
    std::printf("  %-26s p50 %.1fx the floor, p99 %.0f us (%.1fx the floor's): %s\n", label.c_str(), p50 / floor50,
                p99, p99 / std::max(1.0, floor99),
                p50 <= 3 * floor50 && p99 <= p99Goal && figures.Lost == 0 ? "met" : "MISSED");
  }
  for (size_t i = 0; i < stageRecords.size(); ++i)
    PrintStageTable(stageRecords[i].first, paced[i].second, stageRecords[i].second);
  std::printf("flat out (goal: the next press within 100 ms of the flood's end)\n");
  for (const auto& [label, f] : flat) {
    std::printf("  %-10s sent %ld in %.2f s (%.0f/s), KeyDown lines %ld, RSS kB start %ld max %ld end %ld, %s, %s\n",
                label.c_str(), f.Sent, f.Seconds, static_cast<double>(f.Sent) / f.Seconds, f.KeyDowns, f.RssStartKb,
                f.RssMaxKb, f.RssEndKb, f.Alive ? "alive" : "DIED", f.AnswersAfter ? "still answering" : "NOT ANSWERING");
    if (f.NextPressMs >= 0)
      std::printf("  %-10s next press out %.1f ms after the flood: %s\n", "", f.NextPressMs,
                  f.NextPressMs <= 100 ? "met" : "MISSED");
    else
      std::printf("  %-10s next press NOT OUT within 10 s of the flood\n", "");
    healthy = healthy && f.Alive && f.AnswersAfter;
  }
  std::error_code ignored;
  std::filesystem::remove_all(configFolder, ignored);
  return healthy ? 0 : 1;
}
