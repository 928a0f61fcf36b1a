/*
 * Keeps a mutex-guarded map from identifier strings to type-erased shared pointers, so one part of
 * the process can publish a service and another can fetch it.
 */
#include "output/platform_services.h"

namespace kestrova {

TPlatformServices& TPlatformServices::Current() {
  static TPlatformServices services;
  return services;
}

void TPlatformServices::AddPlatformService(std::string_view iid, std::shared_ptr<void> service) {
  std::lock_guard<std::mutex> guard(Lock);
  // Replaces a service already registered under the same iid.
  Services[std::string(iid)] = std::move(service);
}

void TPlatformServices::RemovePlatformService(std::string_view iid) {
  std::lock_guard<std::mutex> guard(Lock);
  auto it = Services.find(iid);
  if (it != Services.end()) Services.erase(it);
}

std::shared_ptr<void> TPlatformServices::GetPlatformService(std::string_view iid) {
  std::lock_guard<std::mutex> guard(Lock);
  auto it = Services.find(iid);
  // The result shares ownership, so a service removed afterwards lives until the caller drops it.
  return it == Services.end() ? nullptr : it->second;
}

}  // namespace kestrova
