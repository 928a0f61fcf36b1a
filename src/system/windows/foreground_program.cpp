// Windows: an out-of-context hook for EVENT_SYSTEM_FOREGROUND, whose calls the system queues to
// the thread that set it; that thread sleeps in its message loop until one comes or WM_QUIT.
#include "system/foreground_program.h"

#include <windows.h>

#include <future>
#include <mutex>
#include <string_view>
#include <thread>

#include "system/thread_name.h"
#include "system/windows/wide_text.h"

namespace kestrova {
namespace {

struct THandle {
  HANDLE Value = nullptr;
  ~THandle() {
    if (Value) CloseHandle(Value);
  }
};

struct TWinEventHook {
  HWINEVENTHOOK Value = nullptr;
  ~TWinEventHook() {
    if (Value) UnhookWinEvent(Value);
  }
};

std::string ExecutableOf(DWORD pid) {
  // The limited right is granted for other users' and elevated processes too.
  THandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
  if (!process.Value) return "";
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.Value, 0, path.data(), &length)) return "";
  const std::wstring_view full(path.data(), length);
  const size_t slash = full.find_last_of(L"\\/");
  return Utf8FromWide(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

TForegroundProgram ProgramOf(HWND window) {
  TForegroundProgram program;
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid) || pid == 0) return program;
  program.ProcessId = pid;
  program.Executable = ExecutableOf(pid);
  return program;
}

}  // namespace

struct TForegroundWatcher::TState {
  TOnProgram OnProgram;
  TOnStopped OnStopped;  // the hook lives as long as the thread: it never stops by itself
  mutable std::mutex Lock;
  TForegroundStatus Status;
  DWORD ThreadId = 0;
  std::thread Thread;
  bool Reported = false;  // the watcher's thread's only, as is Last
  TForegroundProgram Last;

  void Front(HWND window) {
    TForegroundProgram now = ProgramOf(window);
    if (Reported && now.SameProgram(Last)) return;
    Reported = true;
    Last = std::move(now);
    OnProgram(Last);
  }
};

namespace {

// Hook calls carry no context of their own; they come only to the thread that set the hook.
thread_local TForegroundWatcher::TState* Watching = nullptr;

void CALLBACK OnForeground(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
  if (Watching && event == EVENT_SYSTEM_FOREGROUND) Watching->Front(window);
}

}  // namespace

TForegroundWatcher::TForegroundWatcher(TOnProgram onProgram, TOnStopped onStopped)
    : State(std::make_unique<TState>()) {
  State->OnProgram = std::move(onProgram);
  State->OnStopped = std::move(onStopped);
  std::promise<DWORD> started;  // the thread's id, or 0 when the hook was refused
  std::future<DWORD> threadId = started.get_future();
  DWORD refusal = 0;
  TState* state = State.get();
  State->Thread = std::thread([state, &started, &refusal] {
    SetCurrentThreadName("foreground");
    MSG message;
    // The thread's message queue, before anyone posts WM_QUIT to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    TWinEventHook hook{SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, OnForeground, 0, 0,
                                       WINEVENT_OUTOFCONTEXT)};
    if (!hook.Value) {
      refusal = GetLastError();
      started.set_value(0);
      return;
    }
    started.set_value(GetCurrentThreadId());
    Watching = state;
    // Set before the look, so that no change between the two is missed; one seen twice is no
    // change.
    state->Front(GetForegroundWindow());
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    Watching = nullptr;
  });
  State->ThreadId = threadId.get();
  if (State->ThreadId == 0) {
    State->Thread.join();
    State->Status = {TForegroundState::Failed,
                     "Automatic switching is not available: the system does not report the window in front (" +
                         SystemMessage(refusal) + ")."};
  }
}

TForegroundWatcher::~TForegroundWatcher() {
  if (!State->Thread.joinable()) return;
  PostThreadMessageW(State->ThreadId, WM_QUIT, 0, 0);
  State->Thread.join();
}

TForegroundStatus TForegroundWatcher::Status() const {
  std::lock_guard<std::mutex> guard(State->Lock);
  return State->Status;
}

}  // namespace kestrova
