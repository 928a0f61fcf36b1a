#pragma once
// Which program's window is in front, told by the system as it changes (never polled): what
// switching profiles by the program in front is built on. Linux: the X11 root window's
// _NET_ACTIVE_WINDOW; Windows: the foreground window events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrova {

// The program whose window is in front; all empty while no window is in front (or the one in
// front has gone before it could be read).
struct TForegroundProgram {
  std::string Executable;      // file name only ("game.exe", "supertuxkart"); empty when unknown
  std::string WindowInstance;  // X11 WM_CLASS instance ("Navigator"); empty on Windows
  std::string WindowClass;     // X11 WM_CLASS class ("firefox-esr"); empty on Windows
  std::uint32_t ProcessId = 0;  // 0 when unknown

  bool operator==(const TForegroundProgram&) const = default;
  // Another window or another copy of the same program is the same program.
  bool SameProgram(const TForegroundProgram& other) const;
  bool Empty() const { return Executable.empty() && WindowInstance.empty() && WindowClass.empty(); }
};

enum class TForegroundState {
  Watching,   // changes are reported
  NoDisplay,  // no desktop to watch: no X display set, or it cannot be opened
  Wayland,    // a Wayland session: its windows cannot be seen from an X11 client
  Lost,       // the display went away while it was watched
  Failed,     // the system refused to report the window in front
};

struct TForegroundStatus {
  TForegroundState State = TForegroundState::Watching;
  std::string Reason;  // one sentence for the user; empty while watching
};

class TForegroundWatcher {
 public:
  using TOnProgram = std::function<void(const TForegroundProgram&)>;
  using TOnStopped = std::function<void(const TForegroundStatus&)>;

  // Starts watching on a thread of its own, which calls onProgram once with the program in front
  // now and then each time another program comes to the front, and onStopped once if watching
  // ends by itself (the display went away). When watching cannot start, Status() says why as soon
  // as this returns and neither is called. Neither may destroy the watcher.
  explicit TForegroundWatcher(TOnProgram onProgram, TOnStopped onStopped = {});
  // Once this returns, neither function runs any more.
  ~TForegroundWatcher();
  TForegroundWatcher(const TForegroundWatcher&) = delete;
  TForegroundWatcher& operator=(const TForegroundWatcher&) = delete;

  TForegroundStatus Status() const;

  struct TState;

 private:
  std::unique_ptr<TState> State;
};

}  // namespace kestrova
