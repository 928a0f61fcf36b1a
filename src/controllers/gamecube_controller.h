#pragma once
#include "controllers/controller.h"

namespace kestrova {

// GameCube controller. Indices 12-15 carry the CtrlStick names but follow the C stick, and
// 16-19 the CStick names but follow the control stick; settings files depend on these names.
class TGameCubeController : public TController {
 public:
  TGameCubeController();
  // Full deflection arrives as +-127.
  void SetControlStick(int32_t x, int32_t y) { EvaluateStick(x / 127.0f, y / 127.0f, 16, 17, 18, 19); }
  void SetCStick(int32_t x, int32_t y) { EvaluateStick(x / 127.0f, y / 127.0f, 12, 13, 14, 15); }
};

}  // namespace kestrova
