#pragma once
// Keyboard and mouse through two virtual uinput devices, as real hardware is (works on X11,
// Wayland and the console): the kernel repeats held keys on the keyboard, and a mouse has no key
// repeat, so a held mouse button never repeats. The device writes go through IEvdevSink so the
// exact events can be checked without a kernel device.

#include <memory>
#include <vector>

#include "output/linux/evdev_keys.h"
#include "output/linux/evdev_sink.h"
#include "output/queued_input_simulation.h"

namespace kestrova {

class TUinputInputSimulation : public TQueuedInputSimulation {
 public:
  // The keyboard: every key of the key table, with key repeat (EV_REP).
  static TEvdevDeviceSpec KeyboardSpec();
  // The mouse: buttons 1..5, relative motion and both wheels (classic and high resolution).
  static TEvdevDeviceSpec MouseSpec();
  // The uinput device of a spec; throws std::runtime_error naming the device and the reason when
  // it cannot be created.
  static std::unique_ptr<IEvdevSink> CreateDevice(const TEvdevDeviceSpec& spec);

  TUinputInputSimulation(std::unique_ptr<IEvdevSink> keyboard, std::unique_ptr<IEvdevSink> mouse)
      : Keyboard(std::move(keyboard)), Mouse(std::move(mouse)) {}

 protected:
  // Writes the events of the update to their devices, each run of one device's events as one
  // frame ended by a SYN_REPORT, so the order across the devices stays as queued (a modifier key
  // before a click, the click's release before the key's). An empty update writes nothing.
  void Inject(const std::vector<TInputEvent>& events) override;

 private:
  std::unique_ptr<IEvdevSink> Keyboard, Mouse;
  std::vector<TEvdevEvent> Scratch;  // reused from update to update
};

}  // namespace kestrova
