#pragma once
// Key names from the system (GetKeyNameTextW) in the English (United States) layout, whatever
// layout the user has active.

#include <windows.h>

#include "mapping/key_names.h"

namespace kestrova {

class TWinKeyNames : public IKeyNames {
 public:
  // Loads the US layout without activating it (the user's layout is made active again at once);
  // when it cannot be loaded, the thread's current layout names the keys.
  TWinKeyNames();
  // Unloads the US layout, unless the user had it loaded already.
  ~TWinKeyNames() override;
  TWinKeyNames(const TWinKeyNames&) = delete;
  TWinKeyNames& operator=(const TWinKeyNames&) = delete;

  // Activates the name layout for the call only and gives the user's layout back after.
  std::string KeyName(AssignmentCode code) const override;

  HKL Layout() const { return NameLayout; }

 private:
  HKL NameLayout = nullptr;
  bool Unload = false;
};

}  // namespace kestrova
