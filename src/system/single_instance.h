#pragma once
// One running copy per user session (Windows): two copies would fight over the port, the joystick
// and the pads. A second start of the window brings the running one to the front instead; a second
// headless start says that another copy runs. Elsewhere every start is the only one (several
// copies on other ports are fine there, and the tests rely on it).

#include <functional>
#include <memory>

namespace kestrova {

enum class TOtherCopy {
  None,      // this is the only copy
  Window,    // a window runs
  Headless,  // a copy without a window runs
};

class TSingleInstance {
 public:
  // Claims the session's place for a window (which can be asked to the front) or a headless run.
  // other tells who already holds it; the result is null then.
  static std::unique_ptr<TSingleInstance> Claim(bool window, TOtherCopy& other);
  // Asks the running window to come to the front, letting it take the foreground. False when no
  // window runs.
  static bool WakeRunningWindow();

  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // The window's side: called on a thread of its own each time a second start asks for it; null
  // stops it. Once this returns, the old function is no longer running.
  void OnWake(std::function<void()> wake);

  struct TState;

 private:
  explicit TSingleInstance(std::unique_ptr<TState> state);
  std::unique_ptr<TState> State;
};

}  // namespace kestrova
