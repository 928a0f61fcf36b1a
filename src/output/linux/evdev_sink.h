#pragma once
// The narrow seam under every Linux uinput device (keyboard and mouse, joystick, pads): a device
// description and a sink that takes one frame of evdev events per call. TUinputSink writes a frame
// with a single write() to a uinput device; tests put a recording sink in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output/device_state.h"

namespace kestrova {

struct TEvdevEvent {
  uint16_t Type = 0;
  uint16_t Code = 0;
  int32_t Value = 0;
  friend bool operator==(const TEvdevEvent&, const TEvdevEvent&) = default;
};

struct TAbsAxisSpec {
  uint16_t Code = 0;
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Fuzz = 0;
  int32_t Flat = 0;
  int32_t Value = 0;  // where the axis rests when the device appears
};

// A hat position as evdev's pair of hat axes, each -1, 0 or 1; Y grows downward.
struct THatAxes {
  int32_t X = 0;
  int32_t Y = 0;
};
inline THatAxes EvdevHat(THatDirection direction) {
  static constexpr THatAxes kAxes[] = {{0, -1}, {1, -1}, {1, 0},  {1, 1}, {0, 1},
                                       {-1, 1}, {-1, 0}, {-1, -1}, {0, 0}};  // clockwise from N, centred
  return kAxes[static_cast<size_t>(direction)];
}

struct TEvdevDeviceSpec {
  std::string Name;
  uint16_t BusType = 0;
  uint16_t Vendor = 0;
  uint16_t Product = 0;
  uint16_t Version = 0;
  std::vector<uint16_t> Keys;
  std::vector<TAbsAxisSpec> Axes;
  std::vector<uint16_t> RelAxes;  // REL_* codes
  // The kernel repeats held keys (EV_REP), as it does a real keyboard's.
  bool Repeat = false;
};

class IEvdevSink {
 public:
  virtual ~IEvdevSink() = default;
  // One frame: the events in order, the caller's SYN_REPORT included; one device write.
  virtual void Write(std::span<const TEvdevEvent> events) = 0;
};

// Makes the sink of a new device; throws std::runtime_error when the device cannot be made.
using TEvdevSinkFactory = std::function<std::unique_ptr<IEvdevSink>(const TEvdevDeviceSpec&)>;

// A uinput device made through libevdev and removed again when the sink goes.
class TUinputSink : public IEvdevSink {
 public:
  // Throws std::runtime_error naming the device and the system's reason when /dev/uinput is
  // missing or refused.
  static std::unique_ptr<IEvdevSink> Create(const TEvdevDeviceSpec& spec);
  ~TUinputSink() override;
  TUinputSink(const TUinputSink&) = delete;
  TUinputSink& operator=(const TUinputSink&) = delete;
  void Write(std::span<const TEvdevEvent> events) override;

 private:
  TUinputSink(struct libevdev* device, struct libevdev_uinput* uinput);
  struct libevdev* Device;
  struct libevdev_uinput* Uinput;
  std::vector<struct input_event> Frame;  // reused from write to write
};

// TUinputSink::Create as a TEvdevSinkFactory.
inline std::unique_ptr<IEvdevSink> CreateUinputSink(const TEvdevDeviceSpec& spec) { return TUinputSink::Create(spec); }

}  // namespace kestrova
