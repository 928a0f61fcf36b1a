/*
 * Keeps the control list and ControlCount in step as controls come and go.
 */
#include "controllers/virtual_controller.h"

#include <algorithm>

namespace kestrova {

TVirtualController::TVirtualController() : TController("VirtualController") {}

// The returned pointer stays valid while the list grows, since growth moves only the owning
// pointers.
TGameControl* TVirtualController::AddControl(std::unique_ptr<TGameControl> control) {
  Controls.push_back(std::move(control));
  ControlCount = static_cast<int32_t>(Controls.size());
  return Controls.back().get();
}

void TVirtualController::RemoveControl(const TGameControl* control) {
  auto it = std::find_if(Controls.begin(), Controls.end(), [control](const auto& c) { return c.get() == control; });
  if (it == Controls.end()) return;
  // Later controls move down one index, and the caller's pointer dangles from here on.
  Controls.erase(it);
  ControlCount = static_cast<int32_t>(Controls.size());
}

}  // namespace kestrova
