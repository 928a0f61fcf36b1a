#pragma once
// Keyboard and mouse through one virtual uinput device (works on X11, Wayland and the console).
// The device writes go through IEvdevSink so the exact events can be checked without a kernel
// device.

#include <memory>
#include <vector>

#include "output/linux/evdev_keys.h"
#include "output/linux/evdev_sink.h"
#include "output/queued_input_simulation.h"

namespace kestrova {

class TUinputInputSimulation : public TQueuedInputSimulation {
 public:
  // The keyboard-and-mouse device: every key of the key table, mouse buttons 1..5, relative motion
  // and both wheels (classic and high resolution).
  static TEvdevDeviceSpec DeviceSpec();
  // The uinput device of DeviceSpec; throws std::runtime_error with the reason when it cannot be
  // created.
  static std::unique_ptr<IEvdevSink> CreateDevice();

  explicit TUinputInputSimulation(std::unique_ptr<IEvdevSink> sink) : Sink(std::move(sink)) {}

 protected:
  // Writes the events of the update and ends them with one SYN_REPORT (none for an empty update).
  void Inject(const std::vector<TInputEvent>& events) override;

 private:
  std::unique_ptr<IEvdevSink> Sink;
  std::vector<TEvdevEvent> Scratch;  // reused from update to update
};

}  // namespace kestrova
