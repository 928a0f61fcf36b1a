/*
 * Creates the full set of controllers and spreads one dead zone over them.
 */
#include "controllers/controller_set.h"

namespace kestrova {

TControllerSet::TControllerSet() : GamePad(std::make_unique<TWiiUGamePad>()) {
  for (auto& r : Remotes) r = std::make_unique<TWiiRemote>();
  for (auto& g : GameCubes) g = std::make_unique<TGameCubeController>();
  for (auto& p : ProControllers) p = std::make_unique<TWiiUProController>();
}

void TControllerSet::SetDeadZone(float deadZone) {
  GamePad->SetDeadZone(deadZone);
  for (auto& r : Remotes) {
    // The remote itself is left out because its own table has no stick directions; only its
    // extensions take the value.
    r->Nunchuk->SetDeadZone(deadZone);
    r->Classic->SetDeadZone(deadZone);
    r->ClassicPro->SetDeadZone(deadZone);
  }
  for (auto& g : GameCubes) g->SetDeadZone(deadZone);
  for (auto& p : ProControllers) p->SetDeadZone(deadZone);
}

}  // namespace kestrova
