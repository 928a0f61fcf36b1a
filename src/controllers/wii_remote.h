#pragma once
#include <memory>

#include "controllers/controller.h"

namespace kestrova {

class TNunchuk : public TController {
 public:
  TNunchuk();
  void SetNunchukStick(float x, float y) { EvaluateStick(x, y, 0, 1, 2, 3); }
};

class TClassicController : public TController {
 public:
  TClassicController();
  void SetLeftStick(float x, float y) { EvaluateStick(x, y, 15, 16, 17, 18); }
  void SetRightStick(float x, float y) { EvaluateStick(x, y, 19, 20, 21, 22); }
};

// Has no controls of its own; kept so every Wii Remote owns all three extension objects.
class TClassicControllerPro : public TController {
 public:
  TClassicControllerPro();
};

// Wii Remote with its three extension objects, which exist at all times.
class TWiiRemote : public TController {
 public:
  TWiiRemote();
  ~TWiiRemote() override;

  std::unique_ptr<TNunchuk> Nunchuk;
  std::unique_ptr<TClassicController> Classic;
  std::unique_ptr<TClassicControllerPro> ClassicPro;
};

}  // namespace kestrova
