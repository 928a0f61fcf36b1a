/*
 * Makes a virtual input device from a description and writes event frames to it. Create copies the
 * description into a libevdev device, has the kernel build a uinput device from it, and gives both
 * handles to the sink. Write then converts each frame into the kernel's event layout, and the
 * destructor releases both handles.
 */
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/linux/evdev_sink.h"

namespace kestrova {
namespace {

[[noreturn]] void ThrowCannotCreate(const TEvdevDeviceSpec& spec, const std::string& why) {
  throw std::runtime_error("Cannot create the uinput device \"" + spec.Name + "\" through /dev/uinput: " + why);
}

}  // namespace

std::unique_ptr<IEvdevSink> TUinputSink::Create(const TEvdevDeviceSpec& spec) {
  libevdev* device = libevdev_new();
  if (!device) ThrowCannotCreate(spec, "out of memory");
  libevdev_set_name(device, spec.Name.c_str());
  libevdev_set_id_bustype(device, spec.BusType);
  libevdev_set_id_vendor(device, spec.Vendor);
  libevdev_set_id_product(device, spec.Product);
  libevdev_set_id_version(device, spec.Version);
  if (!spec.Keys.empty()) libevdev_enable_event_type(device, EV_KEY);
  for (uint16_t key : spec.Keys) libevdev_enable_event_code(device, EV_KEY, key, nullptr);
  if (spec.Repeat) libevdev_enable_event_type(device, EV_REP);  // the kernel's default delay and rate
  if (!spec.RelAxes.empty()) libevdev_enable_event_type(device, EV_REL);
  for (uint16_t rel : spec.RelAxes) libevdev_enable_event_code(device, EV_REL, rel, nullptr);
  if (!spec.Axes.empty()) libevdev_enable_event_type(device, EV_ABS);
  for (const TAbsAxisSpec& axis : spec.Axes) {
    input_absinfo info{};
    info.value = axis.Value;
    info.minimum = axis.Minimum;
    info.maximum = axis.Maximum;
    info.fuzz = axis.Fuzz;
    info.flat = axis.Flat;
    // An absolute axis needs its range passed along, whereas keys and relative axes take null.
    libevdev_enable_event_code(device, EV_ABS, axis.Code, &info);
  }
  libevdev_uinput* uinput = nullptr;
  // In managed mode libevdev opens /dev/uinput itself and closes it on destroy, so this class
  // never closes the descriptor.
  int rc = libevdev_uinput_create_from_device(device, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
  // Failure is a negative errno: -13 becomes 13, "Permission denied". No sink owns the device yet,
  // so it is freed before the throw.
  if (rc < 0) {
    libevdev_free(device);
    ThrowCannotCreate(spec, std::strerror(-rc));
  }
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<IEvdevSink>(new TUinputSink(device, uinput));
}

TUinputSink::TUinputSink(libevdev* device, libevdev_uinput* uinput) : Device(device), Uinput(uinput) {}

TUinputSink::~TUinputSink() {
  libevdev_uinput_destroy(Uinput);
  libevdev_free(Device);
}

void TUinputSink::Write(std::span<const TEvdevEvent> events) {
  if (events.empty()) return;
  // On 64-bit Linux an event takes 24 bytes, so one key change plus its SYN_REPORT is a 48-byte
  // write.
  Frame.resize(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    Frame[i] = input_event{};
    Frame[i].type = events[i].Type;
    Frame[i].code = events[i].Code;
    Frame[i].value = events[i].Value;
  }
  // One write() for the whole frame (one system call, and a reader never sees half of it). A
  // refused frame is dropped, as refused injections are elsewhere.
  [[maybe_unused]] ssize_t written =
      ::write(libevdev_uinput_get_fd(Uinput), Frame.data(), Frame.size() * sizeof(input_event));
}

}  // namespace kestrova
