#pragma once
// The thirteen long-lived controller objects that the parser writes and the update cycle reads.

#include <array>
#include <memory>

#include "controllers/gamecube_controller.h"
#include "controllers/wii_remote.h"
#include "controllers/wiiu_gamepad.h"
#include "controllers/wiiu_pro_controller.h"

namespace kestrova {

struct TControllerSet {
  // Created in this order: GamePad, Remotes 0-3, GameCubes 0-3, ProControllers 0-3.
  TControllerSet();

  std::unique_ptr<TWiiUGamePad> GamePad;
  std::array<std::unique_ptr<TWiiRemote>, 4> Remotes;
  std::array<std::unique_ptr<TGameCubeController>, 4> GameCubes;
  std::array<std::unique_ptr<TWiiUProController>, 4> ProControllers;

  // How far a stick must move, in percent of its way, before it counts as pushed, until the user
  // says otherwise. (A controller alone holds 0.001 until it is given a dead zone.)
  static constexpr double DefaultDeadZonePercent = 10;

  // The dead zone goes to every controller that has sticks, the extensions included.
  void SetDeadZone(float deadZone);
  void SetDeadZonePercent(double percent) { SetDeadZone(static_cast<float>(percent / 100.0)); }
};

}  // namespace kestrova
