#include "output/device_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "output/linux/uinput_vigem_api.h"
#include "output/linux/uinput_vjoy_api.h"
#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

void Chose(std::string* backend, const char* name) {
  if (backend) *backend = name;
}

std::shared_ptr<TOutputLog> LogOrStandardOutput(std::shared_ptr<TOutputLog> log) {
  return log ? std::move(log) : std::make_shared<TOutputLog>("");
}

// The pads make their devices only when they are plugged in, so ask first whether they could.
bool UinputUsable() {
  int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

[[noreturn]] void UnknownKind(const std::string& kind, const char* device) {
  throw std::runtime_error("Unknown " + std::string(device) + " backend \"" + kind +
                           "\" (expected auto, uinput, log or none)");
}

}  // namespace

std::unique_ptr<IVJoyApi> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                        std::string* backend) {
  if (kind == "auto" || kind == "uinput") {
    if (auto api = TUinputVJoyApi::Create(CreateUinputSink)) {
      Chose(backend, "uinput");
      return api;
    }
    if (kind == "uinput")
      throw std::runtime_error("The uinput virtual joystick cannot be created: /dev/uinput is missing or refused");
    if (log) {
      Chose(backend, "log");
      return std::make_unique<TLogVJoyApi>(std::move(log));
    }
    Chose(backend, "none");
    return nullptr;
  }
  if (kind == "log") {
    Chose(backend, "log");
    return std::make_unique<TLogVJoyApi>(LogOrStandardOutput(std::move(log)));
  }
  if (kind == "none") {
    Chose(backend, "none");
    return nullptr;
  }
  UnknownKind(kind, "virtual joystick");
}

std::shared_ptr<IViGEmApi> CreateViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                          std::string* backend) {
  if (kind == "auto" || kind == "uinput") {
    if (UinputUsable()) {
      Chose(backend, "uinput");
      return std::make_shared<TUinputViGEmApi>(CreateUinputSink);
    }
    if (kind == "uinput")
      throw std::runtime_error("The uinput virtual pads cannot be created: /dev/uinput is missing or refused");
    if (log) {
      Chose(backend, "log");
      return std::make_shared<TLogViGEmApi>(std::move(log));
    }
    Chose(backend, "none");
    return nullptr;
  }
  if (kind == "log") {
    Chose(backend, "log");
    return std::make_shared<TLogViGEmApi>(LogOrStandardOutput(std::move(log)));
  }
  if (kind == "none") {
    Chose(backend, "none");
    return nullptr;
  }
  UnknownKind(kind, "virtual pad");
}

}  // namespace kestrova
