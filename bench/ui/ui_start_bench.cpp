// Desktop window figures, run under a display (Xvfb in bench/README.md):
//   1. window start to first paint, and resident memory after start;
//   2. with a GamePad message every 10 ms from another thread, the main thread's time per
//      message (the view updates and the repaints they lead to; the passes run on the thread
//      that hands the text in, as a receiver does) and how often it woke, each thread's time,
//      and the whole program's share of a core (the sender's own time taken off, its time in
//      Push counted).
// Prints one line per figure with its target.
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "intake/circular_buffer.h"
#include "ui/app_style.h"
#include "ui/main_window.h"

using namespace kestrova;

namespace {

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Time on a CPU of each of this process's threads by name, in ms (the scheduler's count, to the
// nanosecond).
std::map<std::string, double> ThreadTimes() {
  std::map<std::string, double> times;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    double ns = 0;
    std::ifstream(task.path() / "schedstat") >> ns;
    times[name] += ns / 1e6;
  }
  return times;
}

// The times this thread went to sleep waiting (each one a wake-up later).
long ThreadWaits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

class TFirstPaint : public QObject {
 public:
  bool Painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted = true;
    return false;
  }
};

// What the messages change: "all" (default), or only "none", "hold", "touch", "tilt", "stick".
std::string Mode = "all";

std::string Message(int i) {
  // A held, the left stick turning, a touch moving across the preview, the GamePad tilting.
  const bool all = Mode == "all";
  const bool held = (all || Mode == "hold") && (i / 10) % 2 == 0;
  const bool touch = all || Mode == "touch";
  const bool tilt = all || Mode == "tilt";
  const bool stick = all || Mode == "stick";
  const double angle = i * 0.05;
  char text[512];
  std::snprintf(text, sizeof text,
                "{\"wiiUGamePad\":{\"hold\":%d,\"lStickX\":%.3f,\"lStickY\":%.3f,\"rStickX\":0,\"rStickY\":0,"
                "\"tpTouch\":%d,\"tpX\":%d,\"tpY\":%d,\"dirXy\":%.3f,\"dirYy\":%.3f}}",
                held ? 0x8000 : 0, stick ? 0.9 * std::cos(angle) : 0, stick ? 0.9 * std::sin(angle) : 0, touch ? 1 : 0,
                (i * 7) % 854, (i * 3) % 480, tilt ? 0.5 * std::sin(angle) : 0, tilt ? 0.5 * std::cos(angle) : 0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer clock;
  QApplication application(argc, argv);
  ApplyStyle(application);
  TProgramOptions options;
  options.Output = "log:/dev/null";
  clock.start();
  TForm1 form(options);
  TFirstPaint paint;
  form.installEventFilter(&paint);
  form.show();
  while (!paint.Painted && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double startMs = clock.nsecsElapsed() / 1e6;
  // The bench's own filter would see every event of the window from here on.
  form.removeEventFilter(&paint);
  QApplication::processEvents();
  std::printf("window start to first paint: %.1f ms (target <= 500 ms)\n", startMs);
  std::printf("resident memory after start: %.1f MB (target <= 150 MB)\n", ResidentMegabytes());

  // Messages every 10 ms into the queue; the parser hands each update to this thread.
  form.SideMenu().List()->setCurrentRow(1);
  QApplication::processEvents();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (argc > 2) Mode = argv[2];
  // The sender is its own thread, as the console is its own machine: the main thread's figure
  // holds only what the program does for each message.
  // What Push does is the program's: a receiver that finds the queue idle runs the pass itself.
  double senderCpuMs = 0, pushCpuMs = 0;
  QEventLoop loop;
  const double processBefore = ProcessCpuMs();
  const double cpuBefore = ThreadCpuMs();
  const long waitsBefore = ThreadWaits();
  QElapsedTimer wall;
  wall.start();
  const std::map<std::string, double> threadsBefore = ThreadTimes();
  std::thread sender([&] {
    pthread_setname_np(pthread_self(), "sender");
    const double before = ThreadCpuMs();
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      std::string text = Message(i);
      const double pushBefore = ThreadCpuMs();
      ThreadedStringQueue->Push(std::move(text));
      pushCpuMs += ThreadCpuMs() - pushBefore;
    }
    senderCpuMs = ThreadCpuMs() - before - pushCpuMs;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  sender.join();
  // Texts still queued (none, when the pass keeps up) are the program's too.
  while (ThreadedStringQueue->Size() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Let the last frame's repaint happen, asleep in the event loop: processEvents with a time
  // limit never waits for events, and spinning here would count 50 ms that no message costs.
  QTimer::singleShot(100, &loop, [&loop] { loop.quit(); });
  loop.exec();
  const double cpuMs = ThreadCpuMs() - cpuBefore;
  const long waits = ThreadWaits() - waitsBefore;
  const double processMs = ProcessCpuMs() - processBefore - senderCpuMs;
  const double wallMs = wall.nsecsElapsed() / 1e6;
  std::map<std::string, double> threads = ThreadTimes();
  std::printf("messages: %d in %.0f ms\n", count, wallMs);
  std::printf("main thread per message (view updates + repaints): %.3f ms (target <= 0.15 ms)\n", cpuMs / count);
  std::printf("main thread wake-ups: %.1f a second\n", waits * 1000.0 / wallMs);
  std::printf("handing in (Push, with the pass when the queue is idle): %.3f ms a message; the sender itself %.3f ms\n",
              pushCpuMs / count, senderCpuMs / count);
  // The main thread has a line of its own, and the sender is gone.
  std::string mainName;
  std::getline(std::ifstream("/proc/self/comm"), mainName);
  std::printf("the other threads, ms a second:");
  for (auto& [name, ms] : threads) {
    const auto before = threadsBefore.find(name);
    const double spent = ms - (before == threadsBefore.end() ? 0 : before->second);
    if (name != mainName && spent * 1000 / wallMs >= 0.05) std::printf(" %s %.2f", name.c_str(), spent * 1000 / wallMs);
  }
  std::printf("\n");
  std::printf("whole program at 100 messages/s: %.2f %% of a core (target <= 2 %%)\n", 100.0 * processMs / wallMs);

  QElapsedTimer passes;
  passes.start();
  for (int i = 0; i < count; ++i) form.Core->RunUpdate();
  std::printf("update pass with view calls alone: %.4f ms\n", passes.nsecsElapsed() / 1e6 / count);
  return 0;
}
