#include "system/single_instance.h"

#include <windows.h>

#include <mutex>
#include <thread>

namespace kestrova {
namespace {

// In the session's own namespace: another user signed in on the same PC runs a copy of their own.
constexpr const wchar_t* kRunningName = L"Local\\Kestrova.Running";
constexpr const wchar_t* kWakeName = L"Local\\Kestrova.Wake";

struct THandle {
  HANDLE Value = nullptr;
  ~THandle() {
    if (Value) CloseHandle(Value);
  }
};

}  // namespace

struct TSingleInstance::TState {
  THandle Running;
  THandle Wake;  // the window's only
  THandle Quit;
  std::mutex Lock;
  std::function<void()> OnWake;
  std::thread Listener;
};

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(bool window, TOtherCopy& other) {
  other = TOtherCopy::None;
  auto state = std::make_unique<TState>();
  state->Running.Value = CreateMutexW(nullptr, FALSE, kRunningName);
  if (state->Running.Value && GetLastError() == ERROR_ALREADY_EXISTS) {
    THandle wake{OpenEventW(SYNCHRONIZE, FALSE, kWakeName)};
    other = wake.Value ? TOtherCopy::Window : TOtherCopy::Headless;
    return nullptr;
  }
  // Without the mutex (an odd system), the program runs unguarded rather than not at all.
  if (window) {
    state->Wake.Value = CreateEventW(nullptr, FALSE, FALSE, kWakeName);
    state->Quit.Value = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->Wake.Value && state->Quit.Value) {
      TState* shared = state.get();
      state->Listener = std::thread([shared] {
        const HANDLE events[] = {shared->Wake.Value, shared->Quit.Value};
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
          std::lock_guard<std::mutex> guard(shared->Lock);
          if (shared->OnWake) shared->OnWake();
        }
      });
    }
  }
  return std::unique_ptr<TSingleInstance>(new TSingleInstance(std::move(state)));
}

bool TSingleInstance::WakeRunningWindow() {
  THandle wake{OpenEventW(EVENT_MODIFY_STATE, FALSE, kWakeName)};
  if (!wake.Value) return false;
  // Windows lets only the foreground process hand the foreground on; this start is it.
  AllowSetForegroundWindow(ASFW_ANY);
  return SetEvent(wake.Value) != FALSE;
}

TSingleInstance::TSingleInstance(std::unique_ptr<TState> state) : State(std::move(state)) {}

TSingleInstance::~TSingleInstance() {
  if (State->Listener.joinable()) {
    SetEvent(State->Quit.Value);
    State->Listener.join();
  }
}

void TSingleInstance::OnWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(State->Lock);
  State->OnWake = std::move(wake);
}

}  // namespace kestrova
