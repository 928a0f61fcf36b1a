// The foreground watcher's cost on an X display (e.g. xvfb-run -a): how often its thread wakes
// while nothing changes (it should never), and per change of the program in front its wake-ups and
// the time from the window manager's change to the report. This program is the window manager
// and has two windows of two classes.
//   foreground_idle_bench [IDLE-SECONDS [CHANGES]]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "system/foreground_program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

using namespace kestrova;
using Clock = std::chrono::steady_clock;

namespace {

// The watcher's thread's context switches so far: each one it did not ask for and each time it
// slept and was woken.
long SwitchesOf(const std::filesystem::path& task) {
  std::ifstream status(task / "status");
  // Both the voluntary_ctxt_switches and nonvoluntary_ctxt_switches lines contain the searched
  // text, so the total is their sum. A status file that cannot be opened yields 0.
  long total = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos) total += std::atol(line.substr(line.find(':') + 1).c_str());
  return total;
}

// Finds the thread by its kernel name among this process's tasks; getline drops the newline that
// ends comm. An empty path means no thread has that name, and main then gives up.
std::filesystem::path WatcherTask() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "foreground") return task.path();
  }
  return {};
}

Window OpenWindow(Display* display, const char* instance, const char* type) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  XClassHint hint{const_cast<char*>(instance), const_cast<char*>(type)};
  XSetClassHint(display, window, &hint);
  // Xlib takes format 32 property data as an array of long, even where long has 64 bits, so the
  // pid is widened before its address is passed.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(display, window);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int changes = argc > 2 ? std::atoi(argv[2]) : 200;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "foreground_idle_bench: no X display (run it under xvfb-run -a)\n");
    return 2;
  }
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const Window windows[2] = {OpenWindow(display, "first", "First"), OpenWindow(display, "second", "Second")};
  auto activate = [&](Window window) {
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    // Xlib buffers requests. Without the flush the change could stay in this process while waitFor
    // blocks on its report.
    XFlush(display);
  };
  // One window is made active and the server has handled it before the watcher is created, so
  // there is a program to report at the start.
  activate(windows[0]);
  XSync(display, False);

  std::mutex lock;
  std::condition_variable changed;
  size_t reports = 0;
  Clock::time_point reportedAt;
  TForegroundWatcher watcher([&](const TForegroundProgram&) {
    // The time is taken before the lock, so waiting for the mutex does not count as latency.
    const auto now = Clock::now();
    std::lock_guard<std::mutex> guard(lock);
    ++reports;
    reportedAt = now;
    changed.notify_all();
  });
  if (watcher.Status().State != TForegroundState::Watching) {
    std::fprintf(stderr, "foreground_idle_bench: %s\n", watcher.Status().Reason.c_str());
    return 1;
  }
  // Waits for a running total, not for the next signal, so a report that arrives before the wait
  // starts still counts. Gives false after 10 seconds.
  auto waitFor = [&](size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return reports >= count; });
  };
  if (!waitFor(1)) return 1;
  const auto task = WatcherTask();
  if (task.empty()) return 1;

  auto idle = [&](const char* when) {
    // The counters are read by the main thread, so reading them adds no switches to the watcher's
    // own.
    const long before = SwitchesOf(task);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long woken = SwitchesOf(task) - before;
    std::printf("idle %s: %ld wake-ups of the watcher's thread in %d s\n", when, woken, idleSeconds);
  };
  idle("after start");

  std::vector<double> micros;
  const long before = SwitchesOf(task);
  for (int i = 0; i < changes; ++i) {
    const auto sent = Clock::now();
    // windows[0] is already in front, so i = 0 activates windows[1], i = 1 windows[0], and so on:
    // each step is a real change.
    activate(windows[(i + 1) % 2]);
    // The report at the start was number 1, so change i = 0 waits for a total of 2.
    if (!waitFor(static_cast<size_t>(i) + 2)) {
      std::fprintf(stderr, "foreground_idle_bench: change %d was not reported\n", i + 1);
      return 1;
    }
    // reportedAt is written by the callback under this mutex, so it is read under it too.
    std::lock_guard<std::mutex> guard(lock);
    micros.push_back(std::chrono::duration<double, std::micro>(reportedAt - sent).count());
  }
  const long woken = SwitchesOf(task) - before;
  std::sort(micros.begin(), micros.end());
  // Needs sorted samples. With 200 of them, 0.5 picks index 100 and 0.99 index 198; the min keeps
  // a share of 1 on the last element.
  auto at = [&](double share) {
    return micros[std::min(micros.size() - 1, static_cast<size_t>(share * micros.size()))];
  };
  std::printf("%d changes: %.2f wake-ups each; change to report p50 %.0f us, p99 %.0f us, max %.0f us\n", changes,
              static_cast<double>(woken) / changes, at(0.5), at(0.99), micros.back());
  idle("after the changes");
  XCloseDisplay(display);
  return 0;
}
