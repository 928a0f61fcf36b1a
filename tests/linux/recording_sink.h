#pragma once
// An evdev sink that keeps every frame written to it, and a factory that hands such sinks out.

#include <linux/input.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/linux/evdev_sink.h"

namespace kestrova {

using TFrame = std::vector<TEvdevEvent>;

struct TRecordedDevices {
  std::vector<TEvdevDeviceSpec> Specs;    // every device made, in order
  std::vector<std::vector<TFrame>> Frames;  // frames written, per device
  std::vector<size_t> Order;                // the device of each frame, in the order written
  bool Fail = false;                        // behave like a machine without /dev/uinput
  int Alive = 0;
};

class TRecordingSink : public IEvdevSink {
 public:
  TRecordingSink(TRecordedDevices& devices, size_t index) : Devices(devices), Index(index) { ++Devices.Alive; }
  ~TRecordingSink() override { --Devices.Alive; }
  void Write(std::span<const TEvdevEvent> events) override {
    Devices.Frames[Index].emplace_back(events.begin(), events.end());
    Devices.Order.push_back(Index);
  }

 private:
  TRecordedDevices& Devices;
  size_t Index;
};

inline TEvdevSinkFactory RecordingFactory(TRecordedDevices& devices) {
  return [&devices](const TEvdevDeviceSpec& spec) -> std::unique_ptr<IEvdevSink> {
    if (devices.Fail)
      throw std::runtime_error("Cannot create the uinput device \"" + spec.Name +
                               "\" through /dev/uinput: No such file or directory");
    devices.Specs.push_back(spec);
    devices.Frames.emplace_back();
    return std::make_unique<TRecordingSink>(devices, devices.Specs.size() - 1);
  };
}

inline TEvdevEvent Key(uint16_t code, int32_t value) { return {EV_KEY, code, value}; }
inline TEvdevEvent Abs(uint16_t code, int32_t value) { return {EV_ABS, code, value}; }
inline TEvdevEvent Rel(uint16_t code, int32_t value) { return {EV_REL, code, value}; }
inline TEvdevEvent Syn() { return {EV_SYN, SYN_REPORT, 0}; }

inline void PrintTo(const TEvdevEvent& e, std::ostream* os) {
  *os << "{" << e.Type << "," << e.Code << "," << e.Value << "}";
}

}  // namespace kestrova
