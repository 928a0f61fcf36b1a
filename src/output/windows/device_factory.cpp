#include "output/device_factory.h"

#include "output/windows/win_vigem_api.h"
#include "output/windows/win_vjoy_api.h"

namespace kestrova {

// An installed driver library that is missing is no error: the device is then absent.
TDeviceChoice<std::unique_ptr<IVJoyApi>> CreateVJoyApi(const std::string& kind, std::shared_ptr<TOutputLog> log) {
  return ChooseVJoyApi(kind, std::move(log),
                       {"library", [] { return std::unique_ptr<IVJoyApi>(TWinVJoyApi::Load()); }, "", ""});
}

TDeviceChoice<std::shared_ptr<IViGEmApi>> CreateViGEmApi(const std::string& kind, std::shared_ptr<TOutputLog> log) {
  return ChooseViGEmApi(kind, std::move(log),
                        {"library", [] { return std::shared_ptr<IViGEmApi>(TWinViGEmApi::Load()); }, "",
                         "needs its client library ViGEmClient.dll, which is missing beside kestrova.exe"});
}

}  // namespace kestrova
