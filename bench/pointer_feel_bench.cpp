// Pointer feel: stick paths fed into the update cycle in real time, at 100 and at 25 messages a
// second, with the default bindings (left stick = mouse motion) and the start mouse speed, into an
// output that records every pointer move with its time. For each case it prints:
//   - the pixels moved against the exact sum of the messages' motion, and what truncating each
//     message on its own (the old rule) gave;
//   - the longest pause between moves while the stick is held;
//   - the largest single step, now and with the old rule;
//   - the time from the stick reaching rest to the last move.
// Messages also flow for 200 ms before each path, as the pages send while the stick rests.
// Runs about 10 seconds. Not a Google Benchmark: the figures are the output.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controllers/controller_set.h"
#include "mapping/update_cycle.h"
#include "mapping/control_bindings.h"
#include "output/queued_input_simulation.h"
#include "mapping/startup_bindings.h"

using namespace kestrova;
using Clock = std::chrono::steady_clock;

namespace {

class TMoveRecorder : public TQueuedInputSimulation {
 public:
  struct TMove {
    Clock::time_point At;
    int32_t X, Y;
  };
  std::mutex Lock;
  std::vector<TMove> Moves;

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    std::lock_guard<std::mutex> guard(Lock);
    for (const TInputEvent& e : events)
      if (e.Kind == TInputEvent::MouseMove) Moves.push_back({Clock::now(), e.X, e.Y});
  }
};

struct TStick {
  float X, Y;
};

// A path: the stick position for message i of n (n messages while held; rest follows).
struct TPath {
  const char* Name;
  double Seconds;
  std::function<TStick(int i, int n)> At;
};

struct TFigures {
  double MovedX = 0, MovedY = 0, ExactX = 0, ExactY = 0, OldX = 0, OldY = 0;
  double Travel = 0, ExactTravel = 0, OldTravel = 0;  // |x| + |y| over all moves
  double LongestPauseMs = 0, LargestStep = 0, OldLargestStep = 0, StopMs = 0;
  int Resets = 0;  // times an axis came to rest or turned around while held (each may drop < 1 px)
};

TFigures RunCase(const TPath& path, int rate, bool smoothing) {
  TControllerSet set;
  TControlBindings bindings;
  BindStartUpControls(bindings, set);
  TNullUpdateView view;
  TPlatformServices services;
  auto recorder = std::make_shared<TMoveRecorder>();
  services.AddPlatformService(IID_IFMXInputSimulationService, recorder);
  TFigures f;
  Clock::time_point rest;
  const auto interval = std::chrono::microseconds(1000000 / rate);
  {
    TUpdateCycle cycle(set, bindings, view, services);
    cycle.SetPointerSmoothing(smoothing);
    const float speed = cycle.MouseSpeed.Speed();
    const int n = static_cast<int>(path.Seconds * rate);
    // The pages send all the time, also while the stick rests: the interval is known before it moves.
    auto next = Clock::now();
    for (int i = 0; i < rate / 5; ++i, next += interval) {
      std::this_thread::sleep_until(next);
      cycle.Run();
    }
    float lastX = 0, lastY = 0;
    for (int i = 0; i <= n + rate / 5; ++i) {  // the path, then 200 ms at rest
      const TStick s = i < n ? path.At(i, n) : TStick{0, 0};
      std::this_thread::sleep_until(next);
      if (i == n) rest = Clock::now();
      set.GamePad->SetLeftStick(s.X, s.Y);
      cycle.Run();
      // What the pass asked for: the direction controls' values times the speed (y down).
      float mx = 0, my = 0;
      for (const auto& control : set.GamePad->Controls) {
        const auto* axis = control->AsAxisButton();
        if (!axis || !axis->Pressed) continue;
        const std::string& name = control->Name;
        if (name == "LStickRight") mx += std::fabs(axis->Value);
        if (name == "LStickLeft") mx -= std::fabs(axis->Value);
        if (name == "LStickDown") my += std::fabs(axis->Value);
        if (name == "LStickUp") my -= std::fabs(axis->Value);
      }
      mx *= speed;
      my *= speed;
      f.ExactX += mx;
      f.ExactY += my;
      f.OldX += std::trunc(mx);
      f.OldY += std::trunc(my);
      f.ExactTravel += std::fabs(mx) + std::fabs(my);
      f.OldTravel += std::fabs(std::trunc(mx)) + std::fabs(std::trunc(my));
      f.OldLargestStep = std::max({f.OldLargestStep, double(std::fabs(std::trunc(mx))), double(std::fabs(std::trunc(my)))});
      auto resets = [&](float now, float last) {
        return last != 0 && (now == 0 || (now > 0) != (last > 0)) ? 1 : 0;
      };
      if (i < n) f.Resets += resets(mx, lastX) + resets(my, lastY);
      lastX = mx;
      lastY = my;
      next += interval;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Clock::time_point previous{};
  for (const auto& m : recorder->Moves) {
    f.MovedX += m.X;
    f.MovedY += m.Y;
    f.Travel += std::abs(m.X) + std::abs(m.Y);
    f.LargestStep = std::max({f.LargestStep, std::fabs(double(m.X)), std::fabs(double(m.Y))});
    if (m.At < rest && previous != Clock::time_point{})
      f.LongestPauseMs = std::max(f.LongestPauseMs, std::chrono::duration<double, std::milli>(m.At - previous).count());
    previous = m.At;
  }
  if (!recorder->Moves.empty())
    f.StopMs = std::max(0.0, std::chrono::duration<double, std::milli>(recorder->Moves.back().At - rest).count());
  return f;
}

}  // namespace

int main() {
  const double pi = 3.14159265358979323846;
  const std::vector<TPath> paths = {
      {"constant 0.15 right", 1.0, [](int, int) { return TStick{0.15f, 0.0f}; }},
      {"slow circle, radius 0.5", 2.0,
       [pi](int i, int n) {
         const double a = 2 * pi * i / n;
         return TStick{static_cast<float>(0.5 * std::cos(a)), static_cast<float>(0.5 * std::sin(a))};
       }},
      {"flick: full right 0.25 s", 0.25, [](int, int) { return TStick{1.0f, 0.0f}; }},
  };
  bool goalsMet = true;
  std::printf("pointer feel, start mouse speed (6 pixels per message at full deflection)\n");
  std::printf("%-26s %5s %-6s %9s %9s %9s %9s %8s %9s %8s\n", "path", "msg/s", "smooth", "moved x", "exact x",
              "old x", "pause ms", "step", "old step", "stop ms");
  for (const TPath& path : paths) {
    for (int rate : {100, 25}) {
      for (bool smoothing : {true, false}) {
        const TFigures f = RunCase(path, rate, smoothing);
        std::printf("%-26s %5d %-6s %9.0f %9.2f %9.0f %9.1f %8.0f %9.0f %8.1f\n", path.Name, rate,
                    smoothing ? "on" : "off", f.MovedX, f.ExactX, f.OldX, f.LongestPauseMs, f.LargestStep,
                    f.OldLargestStep, f.StopMs);
        std::printf("%-26s travel |x|+|y| %.0f px, exact %.1f, old rule %.0f; y moved %.0f, exact %.2f\n", "",
                    f.Travel, f.ExactTravel, f.OldTravel, f.MovedY, f.ExactY);
        // Each rest or turn of an axis while held may drop a fraction under one pixel.
        const double allowed = 1.0 + f.Resets;
        const bool total = std::fabs(f.MovedX - f.ExactX) <= allowed && std::fabs(f.MovedY - f.ExactY) <= allowed;
        const bool stops = f.StopMs <= 1000.0 / rate;
        // A pixel is the smallest step there is.
        const bool quarter = !(smoothing && rate == 25) || f.LargestStep <= std::max(1.0, f.OldLargestStep / 4.0);
        const bool slowMoves = std::string(path.Name).rfind("constant", 0) != 0 || f.MovedX > 0;
        if (!(total && stops && quarter && slowMoves)) goalsMet = false;
        std::printf("%-26s total within %.0f px: %s; stops within one interval: %s%s%s\n", "", allowed,
                    total ? "yes" : "NO", stops ? "yes" : "NO",
                    smoothing && rate == 25 ? (quarter ? "; step <= 1/4 of old: yes" : "; step <= 1/4 of old: NO") : "",
                    slowMoves ? "" : "; slow deflection moves: NO");
      }
    }
  }
  std::printf("goals: %s\n", goalsMet ? "met" : "MISSED");
  return 0;
}
