/*
 * Routes each stick of the Pro Controller to its four direction controls by table index.
 */
#pragma once
#include "controllers/controller.h"

namespace kestrova {

class TWiiUProController : public TController {
 public:
  TWiiUProController();
  void SetLeftStick(float x, float y) { EvaluateStick(x, y, 17, 18, 19, 20); }
  void SetRightStick(float x, float y) { EvaluateStick(x, y, 21, 22, 23, 24); }
};

}  // namespace kestrova
