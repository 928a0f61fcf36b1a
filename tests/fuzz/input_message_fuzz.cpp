// The input message reader: any text a console (or anyone on the network) sends, and what the
// GamePad's motion and touch then make of it (gyro aiming, the trackpad, the pointer's steps).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "controllers/controller_set.h"
#include "intake/input_message_reader.h"
#include "mapping/gamepad_motion.h"
#include "mapping/pointer_motion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  static TControllerSet controllers;
  static TInputMessageReader reader(controllers);
  static TGamePadMotion pointerAim, stickAim;
  static TPointerMotion pointer;
  static auto now = std::chrono::steady_clock::time_point{};
  static bool configured = false;
  if (!configured) {
    TMotionSettings settings;
    settings.GyroTarget = TGyroTarget::Pointer;
    settings.Trackpad = true;
    pointerAim.Configure(settings);
    settings.GyroTarget = TGyroTarget::XboxRightStick;
    settings.Activation = TGyroActivation::Toggle;
    stickAim.Configure(settings);
    configured = true;
  }
  reader.Apply(std::string(reinterpret_cast<const char*>(data), size));
  now += std::chrono::milliseconds(size % 40);
  const TMotionOutput out = pointerAim.Update(now, *controllers.GamePad, nullptr);
  stickAim.Update(now, *controllers.GamePad, nullptr);
  pointer.OnMessage(now, out.PointerX, out.PointerY);
  pointer.Tick(now + std::chrono::milliseconds(8));
  return 0;
}
