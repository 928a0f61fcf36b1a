#pragma once
// Keyboard and mouse through SendInput: each operation queues one INPUT record (keys by scan code
// alone) and SendQueue injects the whole queue with a single SendInput call.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "output/input_simulation.h"

namespace kestrova {

static_assert(sizeof(INPUT) == 40, "the 64-bit INPUT record");

// Windows drops injected input aimed at a program of a higher integrity level (one running as
// administrator) and says so only by the count it returns.
inline constexpr const char* RefusedInputMessage =
    "Windows refused some of the keyboard and mouse input. A program that runs as administrator only "
    "takes input from programs that also run as administrator: start Kestrova as administrator to "
    "control it.";

class TWinInputSimulation : public TBaseInputSimulation {
 public:
  // The injection seam: SendInput itself, or a recorder in tests.
  using TSendInput = std::function<UINT(UINT count, INPUT* records, int size)>;

  TWinInputSimulation() : TWinInputSimulation(::SendInput) {}
  explicit TWinInputSimulation(TSendInput sendInput) : Send(std::move(sendInput)) {}

  void KeyDown(uint32_t code) override;
  void KeyUp(uint32_t code) override;
  void MouseDown(uint8_t button) override;
  void MouseUp(uint8_t button) override;
  void MouseWheel(uint8_t direction, int32_t amount) override;
  void MouseMove(float x, float y, bool absolute) override;
  void ClearQueue() override { Queue.clear(); }  // keeps the capacity for the next update
  void SendQueue() override;

  const std::vector<INPUT>& Queued() const { return Queue; }

  // Told when the system injects fewer events than it was given (RefusedInputMessage); by default
  // the message goes to standard error once.
  std::function<void(const std::string&)> OnRefused;

 private:
  void Key(uint32_t code, DWORD flags);
  void Mouse(uint8_t button, bool down);

  TSendInput Send;
  std::vector<INPUT> Queue;
};

}  // namespace kestrova
