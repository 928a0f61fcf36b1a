#pragma once
// The keyboard and mouse event queue: events are queued during an update and injected together
// by SendQueue. Backends (log, XTest, uinput, SendInput) implement the remaining operations.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kestrova {

inline constexpr std::string_view IID_IFMXInputSimulationService = "{8D731881-5CC3-469F-90D3-24626C1F6D37}";

class IFMXInputSimulationService {
 public:
  virtual ~IFMXInputSimulationService() = default;
  // code: a keyboard assignment code (scan code in bits 16-23, bit 24 for extended keys); 0 is ignored.
  virtual void KeyDown(uint32_t code) = 0;
  virtual void KeyUp(uint32_t code) = 0;
  virtual void KeyPress(uint32_t code) = 0;
  // button: 1 to 5; anything else queues nothing.
  virtual void MouseDown(uint8_t button) = 0;
  virtual void MouseUp(uint8_t button) = 0;
  virtual void MouseClick(uint8_t button) = 0;
  // direction: 1 up, 2 down, 3 right, 4 left; anything else queues nothing.
  virtual void MouseWheel(uint8_t direction, int32_t amount) = 0;
  // Each coordinate is truncated toward zero.
  virtual void MouseMove(float x, float y, bool absolute) = 0;
  virtual void ClearQueue() = 0;
  // Injects every queued event in one call, in queue order, then clears the queue.
  virtual void SendQueue() = 0;
};

// Implements the two combined operations through the object's own KeyDown/KeyUp and
// MouseDown/MouseUp, so an implementation's overrides are the ones that run.
class TBaseInputSimulation : public IFMXInputSimulationService {
 public:
  void KeyPress(uint32_t code) override {
    KeyDown(code);
    KeyUp(code);
  }
  void MouseClick(uint8_t button) override {
    MouseDown(button);
    MouseUp(button);
  }
};

}  // namespace kestrova
