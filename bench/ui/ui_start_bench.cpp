// Desktop window figures, run under a display (Xvfb in bench/README.md):
//   1. window start to first paint, and resident memory after start;
//   2. with a GamePad message every 10 ms, the main thread's time per message: the update pass
//      with its view updates (captions, highlights, touch mark, cube), and everything the event
//      loop then does for them (repaints).
// Prints one line per figure with its target.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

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

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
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
  TWindowOptions options;
  options.Output = "log:/dev/null";
  clock.start();
  TForm1 form(options);
  TFirstPaint paint;
  form.installEventFilter(&paint);
  form.show();
  while (!paint.Painted && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double startMs = clock.nsecsElapsed() / 1e6;
  QApplication::processEvents();
  std::printf("window start to first paint: %.1f ms (target <= 500 ms)\n", startMs);
  std::printf("resident memory after start: %.1f MB (target <= 150 MB)\n", ResidentMegabytes());

  // Messages every 10 ms into the queue; the parser hands each update to this thread.
  form.SideMenu->List()->setCurrentRow(1);
  QApplication::processEvents();
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (argc > 2) Mode = argv[2];
  int sent = 0;
  QTimer sender;
  sender.setTimerType(Qt::PreciseTimer);
  sender.setInterval(10);
  const double cpuBefore = ThreadCpuMs();
  QObject::connect(&sender, &QTimer::timeout, [&] {
    ThreadedStringQueue->Push(Message(sent));
    if (++sent == count) sender.stop();
  });
  // The sender runs on this thread too; its own share is measured below and taken off.
  sender.start();
  QElapsedTimer wall;
  wall.start();
  while (sent < count || ThreadedStringQueue->Size() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();
  const double cpuMs = ThreadCpuMs() - cpuBefore;

  // The same passes without the window reacting: what the pass alone costs, and the sender.
  const double pushBefore = ThreadCpuMs();
  for (int i = 0; i < count; ++i) (void)Message(i);
  const double messageMs = ThreadCpuMs() - pushBefore;
  std::printf("messages: %d in %.0f ms\n", count, wall.elapsed() * 1.0);
  std::printf("main thread per message (update pass + view updates + repaints): %.3f ms (target <= 1 ms)\n",
              (cpuMs - messageMs) / count);

  TControllerSet& controllers = form.Controllers();
  (void)controllers;
  QElapsedTimer passes;
  passes.start();
  for (int i = 0; i < count; ++i) form.UpdateCycle->Run();
  std::printf("update pass with view calls alone: %.4f ms\n", passes.nsecsElapsed() / 1e6 / count);
  return 0;
}
