/*
 * Hands the shared Choose functions the uinput backend for the joystick and the pads. Each
 * creation callback first probes /dev/uinput, then builds an API object that holds a sink factory.
 */
#include "output/device_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include "output/linux/uinput_vigem_api.h"
#include "output/linux/uinput_vjoy_api.h"

namespace kestrova {
namespace {

// The joystick and the pads make their devices only when a binding first uses them, so ask first
// whether they could.
bool UinputUsable() {
  // Opening for writing tests both presence and permission. No setup request follows, so the probe
  // leaves no device behind.
  int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

TDeviceChoice<std::unique_ptr<IVJoyApi>> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log) {
  return ChooseVJoyApi(kind, std::move(log),
                       {"uinput",
                        []() -> std::unique_ptr<IVJoyApi> {
                          // Null reports the backend as unusable; the chooser, not this callback,
                          // decides between the log, no device and the error text.
                          if (!UinputUsable()) return nullptr;
                          // The factory is passed, not called, so making the device can still fail
                          // later.
                          return std::make_unique<TUinputVJoyApi>(CreateUinputSink);
                        },
                        "The uinput virtual joystick cannot be created: /dev/uinput is missing or refused", ""});
}

TDeviceChoice<std::shared_ptr<IViGEmApi>> CreateViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log) {
  return ChooseViGEmApi(kind, std::move(log),
                        {"uinput",
                         []() -> std::shared_ptr<IViGEmApi> {
                           if (!UinputUsable()) return nullptr;
                           return std::make_shared<TUinputViGEmApi>(CreateUinputSink);
                         },
                         "The uinput virtual pads cannot be created: /dev/uinput is missing or refused", ""});
}

}  // namespace kestrova
