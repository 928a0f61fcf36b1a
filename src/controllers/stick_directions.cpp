#include "controllers/stick_directions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kestrova {
namespace {
// Each direction owns a 120 degree sector; neighbours overlap by 30 degrees, giving eight zones.
constexpr float SectorWidth = 120.0f;

float Offset(float angle, float offset) {
  float w = angle - offset;
  if (w < 0) w += 360.0f;
  return w;
}
}  // namespace

void EvaluateStickDirections(float x, float y, float deadZone, TGameControl* negXControl, TGameControl* posXControl,
                             TGameControl* negYControl, TGameControl* posYControl) {
  TGameControlAxisEmulatedButton* negX = negXControl ? negXControl->AsAxisButton() : nullptr;
  TGameControlAxisEmulatedButton* posX = posXControl ? posXControl->AsAxisButton() : nullptr;
  TGameControlAxisEmulatedButton* negY = negYControl ? negYControl->AsAxisButton() : nullptr;
  TGameControlAxisEmulatedButton* posY = posYControl ? posYControl->AsAxisButton() : nullptr;
  if (!negX || !posX || !negY || !posY) throw std::runtime_error("Emulated button should never be nullptr!");

  for (auto* c : {negX, posX, negY, posY}) {
    c->Value = 0.0f;
    c->Pressed = false;
  }
  // The raw components are kept unclamped; a zero lands in the positive control.
  (x < 0 ? negX : posX)->Value = x;
  (y < 0 ? negY : posY)->Value = y;

  const float xc = std::clamp(x, -1.0f, 1.0f);
  const float yc = std::clamp(y, -1.0f, 1.0f);
  const float magnitude = std::sqrt(xc * xc + yc * yc);
  if (deadZone > magnitude) return;

  // Measured from +Y towards +X: 0 is up, 90 right, 180 down, 270 left.
  float angle = std::atan2(xc, yc) * (180.0f / std::numbers::pi_v<float>);
  if (angle < 0) angle += 360.0f;

  if (Offset(angle, 210.0f) < SectorWidth)
    negX->Pressed = true;
  else if (Offset(angle, 30.0f) < SectorWidth)
    posX->Pressed = true;
  if (Offset(angle, 300.0f) < SectorWidth)
    posY->Pressed = true;
  else if (Offset(angle, 120.0f) < SectorWidth)
    negY->Pressed = true;
}

}  // namespace kestrova
