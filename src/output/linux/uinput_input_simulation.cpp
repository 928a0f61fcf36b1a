#include "output/linux/uinput_input_simulation.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace kestrova {

TUinputDevice::TUinputDevice() {
  Device = libevdev_new();
  if (!Device) throw std::runtime_error("Cannot create the uinput keyboard and mouse device: out of memory");
  libevdev_set_name(Device, "Kestrova keyboard and mouse");
  libevdev_set_id_bustype(Device, BUS_VIRTUAL);
  libevdev_enable_event_type(Device, EV_KEY);
  for (uint16_t key : EvdevKeyCodes()) libevdev_enable_event_code(Device, EV_KEY, key, nullptr);
  for (uint8_t button = 1; button <= 5; ++button)
    libevdev_enable_event_code(Device, EV_KEY, EvdevButtonOf(button), nullptr);
  libevdev_enable_event_type(Device, EV_REL);
  for (uint16_t rel : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
    libevdev_enable_event_code(Device, EV_REL, rel, nullptr);
  int rc = libevdev_uinput_create_from_device(Device, LIBEVDEV_UINPUT_OPEN_MANAGED, &Uinput);
  if (rc < 0) {
    libevdev_free(Device);
    Device = nullptr;
    throw std::runtime_error(std::string("Cannot create the uinput keyboard and mouse device through /dev/uinput: ") +
                             std::strerror(-rc));
  }
}

TUinputDevice::~TUinputDevice() {
  if (Uinput) libevdev_uinput_destroy(Uinput);
  if (Device) libevdev_free(Device);
}

void TUinputDevice::Write(std::span<const TEvdevEvent> frame) {
  Frame.resize(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) {
    Frame[i] = input_event{};
    Frame[i].type = frame[i].Type;
    Frame[i].code = frame[i].Code;
    Frame[i].value = frame[i].Value;
  }
  // One write for the update (one system call, and a reader never sees half of it). A refused
  // frame is dropped, as refused injections are elsewhere.
  [[maybe_unused]] ssize_t written =
      ::write(libevdev_uinput_get_fd(Uinput), Frame.data(), Frame.size() * sizeof(input_event));
}

void TUinputInputSimulation::Inject(const std::vector<TInputEvent>& events) {
  Scratch.clear();
  for (const TInputEvent& e : events) AppendEvdevEvents(e, Scratch);
  if (Scratch.empty()) return;
  Scratch.push_back({EV_SYN, SYN_REPORT, 0});
  Writer->Write(Scratch);
}

}  // namespace kestrova
