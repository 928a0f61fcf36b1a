#pragma once
// Keyboard and mouse through one virtual uinput device (works on X11, Wayland and the console).
// The device writes go through IEvdevWriter so the exact events can be checked without a kernel
// device.

#include <memory>
#include <span>
#include <vector>

#include "output/linux/evdev_keys.h"
#include "output/queued_input_simulation.h"

struct libevdev;
struct libevdev_uinput;
struct input_event;

namespace kestrova {

class IEvdevWriter {
 public:
  virtual ~IEvdevWriter() = default;
  // One frame: the events of one update with their closing SYN_REPORT, in one device write.
  virtual void Write(std::span<const TEvdevEvent> frame) = 0;
};

// The virtual keyboard-and-mouse device, created through /dev/uinput with libevdev.
class TUinputDevice : public IEvdevWriter {
 public:
  // Throws std::runtime_error with the reason when the device cannot be created.
  TUinputDevice();
  ~TUinputDevice() override;
  TUinputDevice(const TUinputDevice&) = delete;
  TUinputDevice& operator=(const TUinputDevice&) = delete;

  void Write(std::span<const TEvdevEvent> frame) override;

 private:
  libevdev* Device = nullptr;
  libevdev_uinput* Uinput = nullptr;
  std::vector<::input_event> Frame;
};

class TUinputInputSimulation : public TQueuedInputSimulation {
 public:
  explicit TUinputInputSimulation(std::unique_ptr<IEvdevWriter> writer) : Writer(std::move(writer)) {}

 protected:
  // Writes the events of the update and ends them with one SYN_REPORT (none for an empty update).
  void Inject(const std::vector<TInputEvent>& events) override;

 private:
  std::unique_ptr<IEvdevWriter> Writer;
  std::vector<TEvdevEvent> Scratch;  // reused from update to update
};

}  // namespace kestrova
