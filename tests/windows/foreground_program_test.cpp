// The foreground watcher with windows of other processes brought to the front in turn.
#include "system/foreground_program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "fake_libraries.h"

namespace kestrova {

void PrintTo(const TForegroundProgram& program, std::ostream* out) {
  *out << "{" << program.Executable << ", pid " << program.ProcessId << "}";
}

namespace {

using namespace std::chrono_literals;
using testing_win::ExeFolder;

struct THandle {
  HANDLE Value = nullptr;
  ~THandle() {
    if (Value) CloseHandle(Value);
  }
};

// One of the test programs (tests/windows/foreground_window.cpp), talked to through its standard
// input and output; the end of its input ends it.
class TWindowProgram {
 public:
  // announce: the program raises the foreground event itself (see foreground_window.cpp).
  explicit TWindowProgram(const std::wstring& path, bool announce = false) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &Input.Value, &inherit, 0) || !CreatePipe(&Output.Value, &childOutput, &inherit, 0))
      return;
    SetHandleInformation(Input.Value, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(Output.Value, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + path + L"\"" + (announce ? L" --announce" : L"");
    PROCESS_INFORMATION started{};
    if (CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
      Process.Value = started.hProcess;
      CloseHandle(started.hThread);
      ProcessId = started.dwProcessId;
    }
    CloseHandle(childInput);
    CloseHandle(childOutput);
    InFront = Line() == "front";
  }
  ~TWindowProgram() {
    CloseHandle(Input.Value);
    Input.Value = nullptr;
    if (Process.Value) WaitForSingleObject(Process.Value, 10000);
  }

  // Sends a command; true once the program says that its window is in front.
  bool Ask(const char* command) {
    const std::string line = std::string(command) + "\n";
    DWORD written = 0;
    WriteFile(Input.Value, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return Line() == "front";
  }

  DWORD ProcessId = 0;
  bool InFront = false;

 private:
  std::string Line() {
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (ReadFile(Output.Value, &c, 1, &read, nullptr) && read == 1 && c != '\n')
      if (c != '\r') line += c;
    return line;
  }

  THandle Input, Output, Process;
};

class TRecorder {
 public:
  TForegroundWatcher::TOnProgram Programs() {
    return [this](const TForegroundProgram& program) {
      std::lock_guard<std::mutex> guard(Lock);
      Seen.push_back(program);
      Changed.notify_all();
    };
  }
  std::vector<TForegroundProgram> WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait_for(guard, 10s, [&] { return Seen.size() >= count; });
    return Seen;
  }

 private:
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TForegroundProgram> Seen;
};

// Wine 8 raises no EVENT_SYSTEM_FOREGROUND when the foreground window changes (its win32u never
// notifies it; its own conformance tests mark it as to do). There the test windows raise it
// themselves, through the same system path to the hook as Windows' own.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

const std::wstring kRacer = L"kestrova_fg_racer.exe";
const std::wstring kPuzzle = L"kestrova_fg_puzzle.exe";

TForegroundProgram Program(const std::wstring& file, const TWindowProgram& program) {
  return {testing_win::Narrow(file), "", "", program.ProcessId};
}

TEST(ForegroundProgramWindows, ReportsTheProgramInFrontAtStart) {
  TWindowProgram racer(ExeFolder() + L"\\" + kRacer);
  ASSERT_TRUE(racer.InFront);
  TRecorder recorder;
  TForegroundWatcher watcher(recorder.Programs());
  EXPECT_EQ(watcher.Status().State, TForegroundState::Watching) << watcher.Status().Reason;
  EXPECT_EQ(watcher.Status().Reason, "");
  EXPECT_EQ(recorder.WaitFor(1), (std::vector{Program(kRacer, racer)}));
}

TEST(ForegroundProgramWindows, ReportsEachProgramBroughtToTheFront) {
  TRecorder recorder;
  TForegroundWatcher watcher(recorder.Programs());
  ASSERT_EQ(watcher.Status().State, TForegroundState::Watching) << watcher.Status().Reason;
  ASSERT_EQ(recorder.WaitFor(1).size(), 1u) << "the program in front at start";

  TWindowProgram racer(ExeFolder() + L"\\" + kRacer, UnderWine());
  ASSERT_TRUE(racer.InFront);
  ASSERT_EQ(recorder.WaitFor(2).size(), 2u);
  TWindowProgram puzzle(ExeFolder() + L"\\" + kPuzzle, UnderWine());
  ASSERT_TRUE(puzzle.InFront);
  ASSERT_EQ(recorder.WaitFor(3).size(), 3u);
  ASSERT_TRUE(racer.Ask("front"));
  const auto seen = recorder.WaitFor(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(std::vector(seen.begin() + 1, seen.end()),
            (std::vector{Program(kRacer, racer), Program(kPuzzle, puzzle), Program(kRacer, racer)}));
}

TEST(ForegroundProgramWindows, AnotherWindowOfTheSameProgramIsNoChange) {
  TRecorder recorder;
  TForegroundWatcher watcher(recorder.Programs());
  ASSERT_EQ(recorder.WaitFor(1).size(), 1u);
  TWindowProgram racer(ExeFolder() + L"\\" + kRacer, UnderWine());
  ASSERT_TRUE(racer.InFront);
  ASSERT_EQ(recorder.WaitFor(2).size(), 2u);
  ASSERT_TRUE(racer.Ask("another"));
  ASSERT_TRUE(racer.Ask("front"));
  // The changes come in order: had the racer's other window been reported, it would come before
  // the puzzle.
  TWindowProgram puzzle(ExeFolder() + L"\\" + kPuzzle, UnderWine());
  ASSERT_TRUE(puzzle.InFront);
  const auto seen = recorder.WaitFor(3);
  EXPECT_EQ(std::vector(seen.begin() + 1, seen.end()), (std::vector{Program(kRacer, racer), Program(kPuzzle, puzzle)}));
}

TEST(ForegroundProgramWindows, ExecutableNamesAreUtf8) {
  testing_win::TTempFolder folder;
  const std::wstring copy = folder.Path + L"\\Rennwagen \u00FC\u4E16.exe";
  ASSERT_TRUE(CopyFileW((ExeFolder() + L"\\" + kRacer).c_str(), copy.c_str(), FALSE));
  TWindowProgram racer(copy);
  ASSERT_TRUE(racer.InFront);
  TRecorder recorder;
  {
    TForegroundWatcher watcher(recorder.Programs());
    EXPECT_EQ(recorder.WaitFor(1),
              (std::vector{TForegroundProgram{"Rennwagen \xC3\xBC\xE4\xB8\x96.exe", "", "", racer.ProcessId}}));
  }
}

}  // namespace
}  // namespace kestrova
