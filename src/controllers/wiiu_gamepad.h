#pragma once
#include "controllers/controller.h"

namespace kestrova {

struct TVector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Wii U GamePad: 27 controls plus touch and motion data.
class TWiiUGamePad : public TController {
 public:
  TWiiUGamePad();

  bool tpTouch = false;
  // Bit 0: x not valid, bit 1: y (a touch on the panel's edge). Senders that leave it out (the
  // New 3DS page, most homebrew) mean a valid touch.
  uint8_t tpValidity = 0;
  int32_t tpX = 0;
  int32_t tpY = 0;
  TVector3 acc, gyro, angle, dirX, dirY, dirZ;
  uint8_t volume = 0;
  // Counts the "wiiUGamePad" objects read, so per-report motion is taken once per report.
  uint32_t Reports = 0;

  void SetLeftStick(float x, float y) { EvaluateStick(x, y, 26, 25, 23, 24); }
  void SetRightStick(float x, float y) { EvaluateStick(x, y, 22, 21, 19, 20); }
};

}  // namespace kestrova
