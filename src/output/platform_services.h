#pragma once
// Registry of process-wide services looked up by interface identifier.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrova {

class TPlatformServices {
 public:
  static TPlatformServices& Current();

  void AddPlatformService(std::string_view iid, std::shared_ptr<void> service);
  void RemovePlatformService(std::string_view iid);
  // Returns the service registered under iid, or null.
  std::shared_ptr<void> GetPlatformService(std::string_view iid);

  template <class T>
  std::shared_ptr<T> Get(std::string_view iid) {
    return std::static_pointer_cast<T>(GetPlatformService(iid));
  }

 private:
  std::mutex Lock;
  std::map<std::string, std::shared_ptr<void>, std::less<>> Services;
};

}  // namespace kestrova
