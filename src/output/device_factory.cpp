/*
 * Turns a backend word into a device API pointer, with one template doing the work for both the
 * joystick and the pads. The platform's backend is tried first, then the log where the word allows
 * it, and null stands for no device. The two exported functions only supply the pointer type, the
 * log class and the device name used in the error text.
 */
#include "output/device_factory.h"

#include <stdexcept>

#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

template <class TApiPtr, class TLogApi>
TApiPtr Choose(const std::string& kind, std::shared_ptr<TOutputLog> log, std::string* backend,
               const TPlatformDeviceBackend<TApiPtr>& platform, const char* device, std::string* absent) {
  // An unknown kind or an UnusableError throws before this runs and leaves the caller's string as
  // it was.
  auto chose = [backend](const std::string& name) {
    if (backend) *backend = name;
  };
  if (kind == "auto" || kind == platform.Kind) {
    if (TApiPtr api = platform.Create()) {
      chose(platform.Kind);
      return api;
    }
    if (kind == platform.Kind && !platform.UnusableError.empty()) throw std::runtime_error(platform.UnusableError);
    if (kind == "auto" && log) {
      chose("log");
      return TApiPtr(new TLogApi(std::move(log)));
    }
    chose("none");
    if (absent) *absent = platform.AbsentProblem;
    return nullptr;
  }
  if (kind == "log") {
    chose("log");
    // A null log gets a new TOutputLog here, while auto takes a null log as a reason to choose
    // none.
    return TApiPtr(new TLogApi(log ? std::move(log) : std::make_shared<TOutputLog>("")));
  }
  if (kind == "none") {
    chose("none");
    return nullptr;
  }
  throw std::runtime_error("Unknown " + std::string(device) + " backend \"" + kind + "\" (expected auto, " +
                           platform.Kind + ", log or none)");
}

}  // namespace

std::unique_ptr<IVJoyApi> ChooseVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log, std::string* backend,
                                        const TPlatformDeviceBackend<std::unique_ptr<IVJoyApi>>& platform) {
  // The joystick passes no place for the absence text, so AbsentProblem is dropped for it.
  return Choose<std::unique_ptr<IVJoyApi>, TLogVJoyApi>(kind, std::move(log), backend, platform, "virtual joystick",
                                                        nullptr);
}

std::shared_ptr<IViGEmApi> ChooseViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log,
                                          std::string* backend,
                                          const TPlatformDeviceBackend<std::shared_ptr<IViGEmApi>>& platform,
                                          std::string* absent) {
  return Choose<std::shared_ptr<IViGEmApi>, TLogViGEmApi>(kind, std::move(log), backend, platform, "virtual pad",
                                                          absent);
}

}  // namespace kestrova
