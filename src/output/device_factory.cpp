/*
 * Picks the backend of the virtual joystick and the virtual pad from a configured word. Both
 * public functions share one template, which returns the API together with the kind actually
 * chosen and a note, or throws.
 */
#include "output/device_factory.h"

#include <stdexcept>

#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

template <class TApiPtr, class TLogApi>
TDeviceChoice<TApiPtr> Choose(const std::string& kind, std::shared_ptr<TOutputLog> log,
                              const TPlatformDeviceBackend<TApiPtr>& platform, const char* device) {
  if (kind == "auto" || kind == platform.Kind) {
    // A null result from Create means the platform backend cannot be used, and the choice goes on
    // below.
    if (TApiPtr api = platform.Create()) return {std::move(api), platform.Kind, ""};
    // Only a backend asked for by name raises its error; "auto" falls back to the log, or to no
    // device when there is no log.
    if (kind == platform.Kind && !platform.UnusableError.empty()) throw std::runtime_error(platform.UnusableError);
    if (kind == "auto" && log) return {TApiPtr(new TLogApi(std::move(log))), "log", ""};
    return {nullptr, "none", platform.AbsentNote};
  }
  // Asked for by name, the log backend works without a caller's log by making its own.
  if (kind == "log") return {TApiPtr(new TLogApi(log ? std::move(log) : std::make_shared<TOutputLog>(""))), "log", ""};
  if (kind == "none") return {nullptr, "none", ""};
  throw std::runtime_error("Unknown " + std::string(device) + " backend \"" + kind + "\" (expected auto, " +
                           platform.Kind + ", log or none)");
}

}  // namespace

TDeviceChoice<std::unique_ptr<IVJoyApi>> ChooseVJoyApi(
    const std::string& kind, std::shared_ptr<TOutputLog> log,
    const TPlatformDeviceBackend<std::unique_ptr<IVJoyApi>>& platform) {
  return Choose<std::unique_ptr<IVJoyApi>, TLogVJoyApi>(kind, std::move(log), platform, "virtual joystick");
}

TDeviceChoice<std::shared_ptr<IViGEmApi>> ChooseViGEmApi(
    const std::string& kind, std::shared_ptr<TOutputLog> log,
    const TPlatformDeviceBackend<std::shared_ptr<IViGEmApi>>& platform) {
  return Choose<std::shared_ptr<IViGEmApi>, TLogViGEmApi>(kind, std::move(log), platform, "virtual pad");
}

}  // namespace kestrova
