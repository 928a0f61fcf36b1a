#pragma once
#include <memory>

#include "controllers/controller.h"

namespace kestrova {

// A controller whose controls are added and removed at run time (the screen regions).
class TVirtualController : public TController {
 public:
  TVirtualController();
  // Takes ownership and appends.
  TGameControl* AddControl(std::unique_ptr<TGameControl> control);
  // Deletes the control found by identity and closes the gap; unknown controls are ignored.
  void RemoveControl(const TGameControl* control);
};

}  // namespace kestrova
