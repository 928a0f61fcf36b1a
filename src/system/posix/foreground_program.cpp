// X11: the window manager names the active window in the root window's _NET_ACTIVE_WINDOW; a
// connection of our own selects property changes on the root and sleeps in poll() on it and on a
// pipe that the destructor writes to.
#include "system/foreground_program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "system/thread_name.h"

// Xlib's macros (None, Status, Success) clash with other headers, so X comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status  // Xlib's name for int; the watcher has a Status() of its own

namespace kestrova {
namespace {

constexpr const char* kWayland = "Automatic switching needs an X11 desktop; on Wayland it is not available.";

struct TCloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplay = std::unique_ptr<Display, TCloseDisplay>;

struct TFreeX {
  void operator()(void* data) const { XFree(data); }
};

class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : Fd(fd) {}
  TFd(TFd&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
  TFd& operator=(TFd&& other) noexcept {
    std::swap(Fd, other.Fd);
    return *this;
  }
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
  int Get() const { return Fd; }

 private:
  int Fd = -1;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Under XWayland the root's active window follows only the X11 windows, not the native Wayland
// ones a game or a browser may have: what it says would be wrong as often as not.
bool WaylandSession() {
  const std::string type = Environment("XDG_SESSION_TYPE");
  return type == "wayland" || (type.empty() && !Environment("WAYLAND_DISPLAY").empty());
}

// Xlib's error handlers are the process's. A window that vanishes between the event and the
// reading of its properties gives a BadWindow, and a display that goes away a broken connection,
// that only the watcher's thread expects: it goes on or stops by itself, where Xlib's own
// handlers would end the process. Other threads' errors go where they went before.
thread_local bool WatcherThread = false;
XErrorHandler PreviousErrorHandler = nullptr;
XIOErrorHandler PreviousIOErrorHandler = nullptr;
std::once_flag ErrorHandlersInstalled;

int OnXError(Display* display, XErrorEvent* error) {
  if (WatcherThread) return 0;
  return PreviousErrorHandler ? PreviousErrorHandler(display, error) : 0;
}

int OnXIOError(Display* display) {
  if (WatcherThread) return 0;  // the display's exit handler (OnDisplayLost) follows
  return PreviousIOErrorHandler ? PreviousIOErrorHandler(display) : 0;
}

void InstallErrorHandlers() {
  PreviousErrorHandler = XSetErrorHandler(OnXError);
  PreviousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
}

struct TAtoms {
  Atom ActiveWindow;
  Atom Pid;
};

// A 32-bit property's first value (Xlib hands those over as longs).
std::optional<unsigned long> CardinalProperty(Display* display, Window window, Atom name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1, False, type, &actualType, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  std::unique_ptr<unsigned char, TFreeX> owned(data);
  if (actualType != type || format != 32 || count < 1 || !data) return std::nullopt;
  return *reinterpret_cast<unsigned long*>(data);
}

std::string ShortHostName(std::string name) { return name.substr(0, name.find('.')); }

// A client on another machine names a process of that machine: its pid says nothing here.
bool LocalClient(Display* display, Window window) {
  XTextProperty machine{};
  if (!XGetWMClientMachine(display, window, &machine)) return true;
  std::unique_ptr<unsigned char, TFreeX> owned(machine.value);
  if (!machine.value || machine.format != 8) return true;
  const std::string theirs(reinterpret_cast<const char*>(machine.value), machine.nitems);
  char ours[HOST_NAME_MAX + 1] = {};
  if (gethostname(ours, sizeof ours - 1) != 0) return true;
  return theirs == ours || ShortHostName(theirs) == ShortHostName(ours);
}

std::string ExecutableOf(unsigned long pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  char target[PATH_MAX];
  const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target);
  if (length > 0 && static_cast<size_t>(length) < sizeof target) {
    std::string_view path(target, static_cast<size_t>(length));
    // A program replaced on disk while it runs (an update) is still the same program.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.remove_suffix(deleted.size());
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (!name.empty()) return std::string(name);
  }
  // Another user's process, or one that is ending: its short name can still be read.
  std::ifstream comm(folder + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TForegroundProgram FrontProgram(Display* display, Window root, const TAtoms& atoms) {
  TForegroundProgram program;
  const auto active = CardinalProperty(display, root, atoms.ActiveWindow, XA_WINDOW);
  if (!active || *active == 0) return program;
  const Window window = static_cast<Window>(*active);
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint)) {
    std::unique_ptr<char, TFreeX> name(hint.res_name), type(hint.res_class);
    if (name) program.WindowInstance = name.get();
    if (type) program.WindowClass = type.get();
  }
  const auto pid = CardinalProperty(display, window, atoms.Pid, XA_CARDINAL);
  if (pid && *pid > 0 && *pid <= INT_MAX && LocalClient(display, window)) {
    program.ProcessId = static_cast<std::uint32_t>(*pid);
    program.Executable = ExecutableOf(*pid);
  }
  return program;
}

}  // namespace

struct TForegroundWatcher::TState {
  TOnProgram OnProgram;
  TOnStopped OnStopped;
  mutable std::mutex Lock;
  TForegroundStatus Status;
  std::string DisplayName;
  bool DisplayLost = false;  // the watcher's thread's only
  TFd WakeRead, WakeWrite;
  std::thread Thread;

  void SetStatus(TForegroundStatus status) {
    std::lock_guard<std::mutex> guard(Lock);
    Status = std::move(status);
  }

  void Watch(TDisplay connection);
};

namespace {

// Instead of ending the process, Xlib returns from the call that found the connection broken.
void OnDisplayLost(Display*, void* state) { static_cast<TForegroundWatcher::TState*>(state)->DisplayLost = true; }

}  // namespace

void TForegroundWatcher::TState::Watch(TDisplay connection) {
  SetCurrentThreadName("foreground");
  WatcherThread = true;
  Display* display = connection.get();
  const Window root = DefaultRootWindow(display);
  const TAtoms atoms{XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XInternAtom(display, "_NET_WM_PID", False)};
  XSelectInput(display, root, PropertyChangeMask);
  TForegroundProgram last = FrontProgram(display, root, atoms);
  if (!DisplayLost) OnProgram(last);
  while (!DisplayLost) {
    bool changed = false;
    while (!DisplayLost && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.window == root && event.xproperty.atom == atoms.ActiveWindow)
        changed = true;
    }
    if (DisplayLost) break;
    if (changed) {
      TForegroundProgram now = FrontProgram(display, root, atoms);
      if (!DisplayLost && !now.SameProgram(last)) {
        last = std::move(now);
        OnProgram(last);
      }
      continue;  // events that came in with the replies are queued already, unseen by poll()
    }
    pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {WakeRead.Get(), POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents != 0) return;  // stopped: the connection closes on the way out
    // A closed connection, whether or not Xlib has noticed yet: nothing will come from it any more.
    if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) DisplayLost = true;
  }
  const TForegroundStatus lost{
      TForegroundState::Lost, "Automatic switching stopped: the connection to the display " + DisplayName + " was lost."};
  SetStatus(lost);
  if (OnStopped) OnStopped(lost);
}

TForegroundWatcher::TForegroundWatcher(TOnProgram onProgram, TOnStopped onStopped)
    : State(std::make_unique<TState>()) {
  State->OnProgram = std::move(onProgram);
  State->OnStopped = std::move(onStopped);
  if (WaylandSession()) {
    State->Status = {TForegroundState::Wayland, kWayland};
    return;
  }
  State->DisplayName = Environment("DISPLAY");
  if (State->DisplayName.empty()) {
    State->Status = {TForegroundState::NoDisplay, "Automatic switching needs an X11 desktop: no display is set."};
    return;
  }
  std::call_once(ErrorHandlersInstalled, InstallErrorHandlers);
  TDisplay display(XOpenDisplay(State->DisplayName.c_str()));
  if (!display) {
    State->Status = {TForegroundState::NoDisplay, "Automatic switching needs an X11 desktop: the display " +
                                                      State->DisplayName + " cannot be opened."};
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    State->Status = {TForegroundState::Failed, "Automatic switching is not available: the system refused a pipe."};
    return;
  }
  State->WakeRead = TFd(fds[0]);
  State->WakeWrite = TFd(fds[1]);
  XSetIOErrorExitHandler(display.get(), OnDisplayLost, State.get());
  TState* state = State.get();
  State->Thread = std::thread([state, connection = display.release()] { state->Watch(TDisplay(connection)); });
}

TForegroundWatcher::~TForegroundWatcher() {
  if (!State->Thread.joinable()) return;
  const char stop = 1;
  while (::write(State->WakeWrite.Get(), &stop, 1) < 0 && errno == EINTR) {
  }
  State->Thread.join();
}

TForegroundStatus TForegroundWatcher::Status() const {
  std::lock_guard<std::mutex> guard(State->Lock);
  return State->Status;
}

}  // namespace kestrova
