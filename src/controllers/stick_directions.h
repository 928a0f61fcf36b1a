#pragma once
// Turns one analog stick position into four direction controls (left, right, down, up).

#include "controllers/game_control.h"

namespace kestrova {

// Sets Value and Pressed of the four direction controls from (x, y) with a radial dead zone.
// Throws std::runtime_error, changing nothing, when one of them is not a stick direction control.
void EvaluateStickDirections(float x, float y, float deadZone, TGameControl* negX, TGameControl* posX,
                             TGameControl* negY, TGameControl* posY);

}  // namespace kestrova
