// The foreground watcher on a real X server (an Xvfb of this test's own) with real X clients of
// two programs. Xvfb has no window manager: the test is one, naming the active window in the root
// window's _NET_ACTIVE_WINDOW as a window manager does.
#include "system/foreground_program.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xvfb_server.h"

// Xlib's macros (None, Status, Success) clash with other headers, so X comes last.
#include "x11_windows.h"

namespace kestrova {

// Lets GoogleTest print a readable program when a comparison fails. It is found by
// argument-dependent lookup, so it must stay in the namespace of TForegroundProgram; inside the
// unnamed namespace below it would not be found.
void PrintTo(const TForegroundProgram& program, std::ostream* out) {
  *out << "{" << program.Executable << ", " << program.WindowInstance << "/" << program.WindowClass << ", pid "
       << program.ProcessId << "}";
}

namespace {

using namespace std::chrono_literals;

// Paths of two different client executables, supplied by the build. Two are needed because the
// executable's file name is part of what the watcher reports.
const std::string kRacer = KESTROVA_FG_RACER;
const std::string kPuzzle = KESTROVA_FG_PUZZLE;

// The watcher reports a bare file name, so expected values are cut down from the full path in the
// same way.
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What the watcher's thread reported.
class TRecorder {
 public:
  // The callback runs on the watcher's thread while the test waits on its own, hence the lock and
  // the notification. It captures this, so the recorder must outlive the watcher it is given to.
  TForegroundWatcher::TOnProgram Programs() {
    return [this](const TForegroundProgram& program) {
      std::lock_guard<std::mutex> guard(Lock);
      Seen.push_back(program);
      Changed.notify_all();
    };
  }
  TForegroundWatcher::TOnStopped Stops() {
    return [this](const TForegroundStatus& status) {
      std::lock_guard<std::mutex> guard(Lock);
      Stopped = status;
      Changed.notify_all();
    };
  }
  // The reports so far once there are count of them, or after a generous wait.
  std::vector<TForegroundProgram> WaitFor(size_t count) {
    // Returns a copy made under the lock. After a timeout the copy is shorter than count, and it
    // can also be longer if more reports came in, so callers check the size or the contents.
    // WaitFor(0) does not wait and serves as a snapshot.
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait_for(guard, 10s, [&] { return Seen.size() >= count; });
    return Seen;
  }
  // With a wait of zero this just looks whether a stop has been reported so far. An empty result
  // means that none came in time.
  std::optional<TForegroundStatus> WaitForStop(std::chrono::seconds wait = 10s) {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait_for(guard, wait, [&] { return Stopped.has_value(); });
    return Stopped;
  }

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TForegroundProgram> Seen;
  std::optional<TForegroundStatus> Stopped;
};

// Waits until the watcher's thread sleeps in its own poll() (two descriptors; Xlib's waits for
// replies poll one): after the manager's round trips it has then handled every change so far, for
// with anything unread on its connection it would not sleep.
bool WaitUntilWatcherIdle(TWindowManager& manager) {
  manager.RoundTrips();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each thread of this process has a directory here, and the watcher's is recognised by its
    // thread name, "foreground".
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      if (!std::getline(comm, name) || name != "foreground") continue;
      std::ifstream syscall(task.path() / "syscall");
      long number = -1;
      std::string buffer, count;
      // The syscall file of a sleeping thread starts with the call's number and its arguments in
      // hexadecimal. For poll the first argument is the address of the descriptor array and the
      // second its length, so "0x2" means two descriptors. For a running thread the file says
      // "running", the number cannot be read and the thread does not count as idle.
      if (syscall >> number >> buffer >> count && (number == SYS_poll || number == SYS_ppoll) && count == "0x2")
        return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  // The watcher did not come to rest within ten seconds; callers assert on the result so that a
  // hang fails the test.
  return false;
}

// Builds the report expected for a window: the executable's file name, the two parts of the window
// class, and the id of the process behind the window.
TForegroundProgram Program(const std::string& binary, const std::string& instance, const std::string& type,
                           const TWindowProgram& window) {
  return {FileName(binary), instance, type, window.ProcessId()};
}

// The recorder is a member of the fixture so that it outlives the watcher, which is a local of the
// test body and is destroyed first.
class ForegroundProgramX11 : public TX11DesktopTest {
 protected:
  TRecorder Recorder;
};

TEST_F(ForegroundProgramX11, ReportsTheProgramInFrontAtStart) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  ASSERT_NE(racer.Id, 0u);
  // The window is activated before the watcher exists, so the report has to come from its first
  // look at the desktop and not from a change.
  Manager->Activate(racer.Id);
  TForegroundWatcher watcher(Recorder.Programs());
  EXPECT_EQ(watcher.Status().State, TForegroundState::Watching);
  EXPECT_EQ(watcher.Status().Reason, "");
  EXPECT_EQ(Recorder.WaitFor(1), (std::vector{Program(kRacer, "racer", "Racer", racer)}));
}

TEST_F(ForegroundProgramX11, ReportsEachChangeOfProgramWithItsClassExecutableAndProcess) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  ASSERT_NE(racer.Id, 0u);
  ASSERT_NE(puzzle.Id, 0u);
  TForegroundWatcher watcher(Recorder.Programs());
  // The first report is an empty program. Waiting for it makes sure that the activations below are
  // seen as changes.
  ASSERT_EQ(Recorder.WaitFor(1).size(), 1u);  // nothing in front yet
  // Goes back to the racer after the puzzle to show that a program seen earlier is reported again,
  // and ends with 0, which means that no window is active.
  for (Window window : {racer.Id, puzzle.Id, racer.Id, Window(0)}) {
    const size_t before = Recorder.WaitFor(0).size();
    Manager->Activate(window);
    // The root window's property holds just the latest active window, so a second activation
    // before the report could hide the first. Waiting here keeps the steps apart.
    Recorder.WaitFor(before + 1);
  }
  EXPECT_EQ(Recorder.WaitFor(5), (std::vector{TForegroundProgram{}, Program(kRacer, "racer", "Racer", racer),
                                              Program(kPuzzle, "puzzle", "Puzzle", puzzle),
                                              Program(kRacer, "racer", "Racer", racer), TForegroundProgram{}}));
}

// A change is judged by executable and window class, not by window or process. Of the five
// activations below, the second copy and the return to the first give no report, which leaves
// three reports after the empty one at the start.
TEST_F(ForegroundProgramX11, AnotherWindowOfTheSameProgramIsNoChange) {
  TWindowProgram first(kRacer, {"racer", "Racer"});
  TWindowProgram second(kRacer, {"racer", "Racer"});           // another copy: same executable and class
  TWindowProgram launcher(kRacer, {"launcher", "RacerLauncher"});  // the same executable, another class
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  TForegroundWatcher watcher(Recorder.Programs());
  ASSERT_EQ(Recorder.WaitFor(1).size(), 1u);
  Manager->Activate(first.Id);
  ASSERT_EQ(Recorder.WaitFor(2).size(), 2u);
  for (Window window : {second.Id, first.Id, launcher.Id, puzzle.Id}) {
    Manager->Activate(window);
    // There is no report to wait for when the program stays the same, so the test waits until the
    // watcher has dealt with the activation. Otherwise the next one could overtake it and a wrong
    // extra report might be missed.
    ASSERT_TRUE(WaitUntilWatcherIdle(*Manager));
  }
  // The racer is expected with the process id of the first copy, since switching to the second
  // copy reported nothing.
  EXPECT_EQ(Recorder.WaitFor(4),
            (std::vector{TForegroundProgram{}, Program(kRacer, "racer", "Racer", first),
                         Program(kRacer, "launcher", "RacerLauncher", launcher),
                         Program(kPuzzle, "puzzle", "Puzzle", puzzle)}));
}

TEST_F(ForegroundProgramX11, WindowsThatVanishAreNothingInFront) {
  TWindowProgram racer(kRacer, {"racer", "Racer"});
  TWindowProgram puzzle(kPuzzle, {"puzzle", "Puzzle"});
  Manager->Activate(racer.Id);
  TForegroundWatcher watcher(Recorder.Programs());
  ASSERT_EQ(Recorder.WaitFor(1).size(), 1u);
  // A window destroyed between the window manager's change and the watcher's look at it: the
  // watcher's BadWindow must neither end the process nor stop the watching.
  ASSERT_TRUE(puzzle.Destroy());
  // The id now names a window that no longer exists, and the watcher must treat this as nothing in
  // front.
  Manager->Activate(puzzle.Id);
  ASSERT_EQ(Recorder.WaitFor(2).size(), 2u);
  // Coming back to a live window shows that the watcher survived the error and still follows
  // changes.
  Manager->Activate(racer.Id);
  ASSERT_EQ(Recorder.WaitFor(3).size(), 3u);
  // The active window closed: the window manager says that none is active.
  ASSERT_TRUE(racer.Destroy());
  Manager->Activate(0);
  EXPECT_EQ(Recorder.WaitFor(4), (std::vector{Program(kRacer, "racer", "Racer", racer), TForegroundProgram{},
                                              Program(kRacer, "racer", "Racer", racer), TForegroundProgram{}}));
  EXPECT_EQ(watcher.Status().State, TForegroundState::Watching);
}

// A child that has ended but is not collected yet: /proc shows its name but no executable.
class TZombie {
 public:
  // Leaves a finished child in the process table for as long as this object lives.
  explicit TZombie(const char* name) {
    Pid = ::fork();
    // The child takes the given name and leaves through _exit, which skips the exit handlers and
    // stream buffers it inherited from the test process.
    if (Pid == 0) {
      ::prctl(PR_SET_NAME, name);
      ::_exit(0);
    }
    // Waits until the child has ended, but WNOWAIT leaves it uncollected. An ordinary wait would
    // remove its /proc entry, and its name with it.
    siginfo_t info;
    ::waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOWAIT);
  }
  // Collects the child at last, so that no zombie stays behind after the test.
  ~TZombie() { ::waitpid(Pid, nullptr, 0); }
  pid_t Pid;
};

TEST_F(ForegroundProgramX11, ExecutableNameFromTheProcess) {
  TZombie zombie("zombiegame");
  // A program updated on disk while it runs.
  const auto folder = std::filesystem::temp_directory_path() / ("kestrova-fg-" + std::to_string(::getpid()));
  // The process id in the folder's name keeps test runs at the same time from sharing it.
  std::filesystem::create_directories(folder);
  const auto updated = folder / "kestrova_fg_updated";
  std::filesystem::copy_file(kRacer, updated, std::filesystem::copy_options::overwrite_existing);
  struct TCase {
    std::string Name;
    std::vector<std::string> Arguments;
    std::string Binary;
    std::string Executable;
    bool KnownProcess;
  };
  // The third argument, where given, is the process id that the window claims, and the fourth is
  // the machine it claims to run on. The zombie's id thus stands in for a process whose executable
  // can no longer be read.
  const std::vector<TCase> cases{
      {"its own executable", {"racer", "Racer"}, kRacer, FileName(kRacer), true},
      {"replaced on disk", {"racer", "Racer"}, updated.string(), "kestrova_fg_updated", true},
      {"no executable any more: its name", {"racer", "Racer", std::to_string(zombie.Pid)}, kRacer, "zombiegame", true},
      {"on another machine: none", {"racer", "Racer", std::to_string(zombie.Pid), "elsewhere.example"}, kRacer, "",
       false},
  };
  TForegroundWatcher watcher(Recorder.Programs());
  ASSERT_EQ(Recorder.WaitFor(1).size(), 1u);
  size_t count = 1;
  for (const TCase& test : cases) {
    TWindowProgram window(test.Binary, test.Arguments);
    ASSERT_NE(window.Id, 0u) << test.Name;
    // Deleted while the client runs, which Linux allows. The /proc link to the executable then
    // ends in " (deleted)", and the reported name must not contain that.
    if (test.Binary == updated.string()) std::filesystem::remove(updated);
    Manager->Activate(window.Id);
    // Each case adds two reports, one for its window and one for the return to nothing: the first
    // case brings the count from 1 to 2 and then 3, the second to 4 and 5.
    const auto seen = Recorder.WaitFor(++count);
    ASSERT_EQ(seen.size(), count) << test.Name;
    const std::uint32_t pid = test.Arguments.size() >= 3 ? static_cast<std::uint32_t>(zombie.Pid) : window.ProcessId();
    // A process id from another machine says nothing about the processes here, so neither an
    // executable nor an id is expected there, while the window class is still reported.
    EXPECT_EQ(seen.back(), (TForegroundProgram{test.Executable, "racer", "Racer", test.KnownProcess ? pid : 0u}))
        << test.Name;
    // Clears the active window so that the next case starts from an empty program and its window
    // is sure to be a change.
    Manager->Activate(0);
    ASSERT_EQ(Recorder.WaitFor(++count).size(), count) << test.Name;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(ForegroundProgramX11, DesktopsItCannotWatch) {
  const std::string wayland = "Automatic switching needs an X11 desktop; on Wayland it is not available.";
  struct TCase {
    const char* Name;
    const char* Display;  // "real" for the test's Xvfb
    const char* WaylandDisplay;
    const char* SessionType;
    TForegroundState State;
    std::string Reason;
  };
  // The session type decides when it is set: "wayland" rules out watching even without a Wayland
  // display, and "x11" permits it even with one. Without a session type, a Wayland display is
  // enough to refuse.
  const std::vector<TCase> cases{
      {"no display", nullptr, nullptr, nullptr, TForegroundState::NoDisplay,
       "Automatic switching needs an X11 desktop: no display is set."},
      {"a display that is not there", ":4711", nullptr, nullptr, TForegroundState::NoDisplay,
       "Automatic switching needs an X11 desktop: the display :4711 cannot be opened."},
      {"a Wayland session, through XWayland", "real", "wayland-0", "wayland", TForegroundState::Wayland, wayland},
      {"a Wayland session without its display name", "real", nullptr, "wayland", TForegroundState::Wayland, wayland},
      {"a Wayland display, no session type", "real", "wayland-0", nullptr, TForegroundState::Wayland, wayland},
      {"an X11 session that also runs a Wayland compositor", "real", "wayland-0", "x11", TForegroundState::Watching,
       ""},
  };
  for (const TCase& test : cases) {
    TEnvironment environment;
    const bool real = test.Display && std::string(test.Display) == "real";
    // All three variables are set for each case, so no value from the case before can influence
    // the result.
    environment.Set("DISPLAY", real ? Server->Name.c_str() : test.Display);
    environment.Set("WAYLAND_DISPLAY", test.WaylandDisplay);
    environment.Set("XDG_SESSION_TYPE", test.SessionType);
    // A recorder per case, so that the counts start at zero and reports from different watchers do
    // not mix.
    TRecorder recorder;
    const bool watching = test.State == TForegroundState::Watching;
    {
      // The watcher lives in an inner block and is gone before the checks below, which therefore
      // also show that ending it in the ordinary way is not reported as a stop.
      TForegroundWatcher watcher(recorder.Programs(), recorder.Stops());
      EXPECT_EQ(watcher.Status().State, test.State) << test.Name;
      EXPECT_EQ(watcher.Status().Reason, test.Reason) << test.Name;
      if (watching) {
        EXPECT_EQ(recorder.WaitFor(1).size(), 1u) << test.Name;
      }
    }
    // A watcher that could not start calls nothing.
    if (!watching) {
      EXPECT_TRUE(recorder.WaitFor(0).empty()) << test.Name;
    }
    EXPECT_FALSE(recorder.WaitForStop(0s).has_value()) << test.Name;
  }
}

TEST_F(ForegroundProgramX11, TheDisplayGoingAwayStopsTheWatcher) {
  // A second server for this test, so that it can be shut down while the fixture's own keeps
  // running.
  TXvfb own(FindXvfb());
  ASSERT_FALSE(own.Name.empty());
  // Must come before the watcher is made, so that the watcher connects to this server.
  Environment.Set("DISPLAY", own.Name.c_str());
  TForegroundWatcher watcher(Recorder.Programs(), Recorder.Stops());
  // The first report proves that the watcher was connected, so what follows is a lost connection
  // and not a failed start.
  ASSERT_EQ(Recorder.WaitFor(1).size(), 1u);
  own.Stop();
  const auto stopped = Recorder.WaitForStop();
  ASSERT_TRUE(stopped.has_value());
  const TForegroundStatus lost{TForegroundState::Lost,
                               "Automatic switching stopped: the connection to the display " + own.Name + " was lost."};
  EXPECT_EQ(stopped->State, lost.State);
  EXPECT_EQ(stopped->Reason, lost.Reason);
  // The status asked for afterwards must give the same reason as the callback did.
  EXPECT_EQ(watcher.Status().Reason, lost.Reason);
}

}  // namespace
}  // namespace kestrova
