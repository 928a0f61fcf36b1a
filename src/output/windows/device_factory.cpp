#include "output/device_factory.h"

#include <stdexcept>

#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"
#include "output/windows/win_vigem_api.h"
#include "output/windows/win_vjoy_api.h"

namespace kestrova {
namespace {

void Chose(std::string* backend, const char* name) {
  if (backend) *backend = name;
}

std::shared_ptr<TOutputLog> LogOrStandardOutput(std::shared_ptr<TOutputLog> log) {
  return log ? std::move(log) : std::make_shared<TOutputLog>("");
}

[[noreturn]] void UnknownKind(const std::string& kind, const char* device) {
  throw std::runtime_error("Unknown " + std::string(device) + " backend \"" + kind +
                           "\" (expected auto, library, log or none)");
}

}  // namespace

std::unique_ptr<IVJoyApi> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                        std::string* backend) {
  if (kind == "auto" || kind == "library") {
    if (auto api = TWinVJoyApi::Load()) {
      Chose(backend, "library");
      return api;
    }
    if (kind == "auto" && log) {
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
  if (kind == "auto" || kind == "library") {
    if (auto api = TWinViGEmApi::Load()) {
      Chose(backend, "library");
      return api;
    }
    if (kind == "auto" && log) {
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
