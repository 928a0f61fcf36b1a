#pragma once
// The foreground tests' X clients: the test programs' windows (foreground_window.cpp, built as
// kestrova_fg_racer and kestrova_fg_puzzle) and the window manager's part, naming the active
// window in the root window's _NET_ACTIVE_WINDOW, which a test plays on an Xvfb that has no window
// manager of its own; and the desktop session's variables, changed for one test. Include it after every other header: Xlib's macros (None, Status, Success)
// clash with them.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status  // Xlib's name for int; the watcher has a Status() of its own

extern char** environ;

namespace kestrova {

// One of the test programs with its window; its end (the end of its input) closes the window.
class TWindowProgram {
 public:
  TWindowProgram(const std::string& binary, std::vector<std::string> arguments) {
    int input[2], output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    for (int fd : {input[0], input[1], output[0], output[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    arguments.insert(arguments.begin(), binary);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    Input = ::fdopen(input[1], "w");
    Output = ::fdopen(output[0], "r");
    const std::string id = Line();
    if (!id.empty()) Id = std::stoul(id);
  }
  ~TWindowProgram() {
    if (Input) std::fclose(Input);
    if (Output) std::fclose(Output);
    if (Pid > 0) ::waitpid(Pid, nullptr, 0);
  }

  // Destroys the window and returns once the server has.
  bool Destroy() {
    std::fputs("destroy\n", Input);
    std::fflush(Input);
    return Line() == "destroyed";
  }

  std::uint32_t ProcessId() const { return static_cast<std::uint32_t>(Pid); }
  Window Id = 0;

 private:
  std::string Line() {
    char line[64];
    if (!Output || !std::fgets(line, sizeof line, Output)) return "";
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  pid_t Pid = -1;
  std::FILE* Input = nullptr;
  std::FILE* Output = nullptr;
};

// The window manager's part: which window is active.
class TWindowManager {
 public:
  explicit TWindowManager(const std::string& display) : Handle(XOpenDisplay(display.c_str())) {
    if (Handle) Active = XInternAtom(Handle, "_NET_ACTIVE_WINDOW", False);
  }
  ~TWindowManager() {
    if (Handle) XCloseDisplay(Handle);
  }
  void Activate(Window window) {
    XChangeProperty(Handle, DefaultRootWindow(Handle), Active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(Handle, False);
  }
  // Once this returns, the server has written out what the changes so far sent to other clients:
  // it answers a second round trip only after the output of the one that answered the first.
  void RoundTrips() {
    XSync(Handle, False);
    XSync(Handle, False);
  }
  Display* Handle;

 private:
  Atom Active = 0;
};

// The environment variables a desktop session sets, changed for one test.
class TEnvironment {
 public:
  void Set(const char* name, const char* value) {
    if (!Saved.count(name)) {
      const char* old = std::getenv(name);
      Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironment() {
    for (const auto& [name, value] : Saved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> Saved;
};

// A test on an X desktop of its own: one Xvfb for the suite, DISPLAY naming it, no Wayland
// session, and the test as its window manager with nothing active at the start.
class TX11DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string binary = FindXvfb();
    if (!binary.empty()) Server = new TXvfb(binary);
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server) GTEST_SKIP() << "Xvfb is not installed: these tests need it (scripts/setup installs xvfb)";
    ASSERT_FALSE(Server->Name.empty()) << "Xvfb did not start";
    Environment.Set("DISPLAY", Server->Name.c_str());
    Environment.Set("WAYLAND_DISPLAY", nullptr);
    Environment.Set("XDG_SESSION_TYPE", nullptr);
    Manager = std::make_unique<TWindowManager>(Server->Name);
    ASSERT_TRUE(Manager->Handle);
    Manager->Activate(0);
  }

  inline static TXvfb* Server = nullptr;
  TEnvironment Environment;
  std::unique_ptr<TWindowManager> Manager;
};

}  // namespace kestrova
