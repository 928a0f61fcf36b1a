#pragma once
// The update pass: after every message, turns the state of all controllers into outputs. It walks
// every binding (controls and screen regions), issues held and release actions, hands the analog
// sums to the pads and the virtual joystick, moves the mouse and injects the keyboard and mouse
// events of the pass in one SendQueue.
//
//   TUpdateCycle cycle(parser.Controllers, bindings, view);
//   cycle.Regions = &regions;                 // optional
//   cycle.VJoy = vjoy; cycle.VJoyLayout = ReadVJoyLayout(*vjoy);   // optional devices (the menu
//                                                                   // model reads the same layout)
//   THTTPParser parser(..., [&] { cycle.Run(); }, &dispatcher);
//
// Runs on one thread at a time (the main thread, while the parser leaves the controllers alone, or
// the thread that handles the text). Smoothed pointer motion between passes comes from a timer
// thread of its own, which never runs during a pass.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "controllers/controller_set.h"
#include "mapping/update_view.h"
#include "output/input_simulation.h"
#include "mapping/control_bindings.h"
#include "mapping/gamepad_motion.h"
#include "mapping/mouse_speed.h"
#include "mapping/pointer_motion.h"
#include "output/platform_services.h"
#include "mapping/screen_regions.h"
#include "output/vigem.h"
#include "output/vjoy.h"
#include "output/vjoy_layout.h"

namespace kestrova {

class TUpdateCycle {
 public:
  TUpdateCycle(TControllerSet& controllers, TControlBindings& bindings, IUpdateView& view,
               TPlatformServices& services = TPlatformServices::Current())
      : Controllers(controllers), Bindings(bindings), View(view), Services(services) {}
  // Stops the pointer timer.
  ~TUpdateCycle();
  TUpdateCycle(const TUpdateCycle&) = delete;
  TUpdateCycle& operator=(const TUpdateCycle&) = delete;

  // One pass. Throws std::runtime_error("_di_IFMXInputSimulationService is not available") before
  // any output when no keyboard and mouse service is registered. A device error (a vJoy button
  // without the library) is thrown after the pass has finished and sent everything else.
  void Run();

  // The last pass, as the program ends: lets go of every held key, mouse button, joystick and pad
  // button, and centres the sticks and axes. Keys held through XTest or SendInput would otherwise
  // stay down in the system after the program is gone. Never throws.
  void ReleaseAll();

  // While the server is stopped: hides the touch mark, puts the cube back and switches every
  // highlight off. Released flags stay as they are, so held outputs stay held until a later pass.
  void ClearView();

  // Optional parts; null ones are skipped.
  TScreenRegions* Regions = nullptr;
  // Gyro aiming and the trackpad.
  TGamePadMotion* Motion = nullptr;
  TVJoy* VJoy = nullptr;
  TXboxController* Xbox = nullptr;
  TDualShockController* DualShock = nullptr;

  TVJoyLayout VJoyLayout;
  TMouseSpeed MouseSpeed;
  // Applied to each stick value that drives the pointer, before the speed. Read by the passes.
  std::atomic<TPointerCurve> PointerCurve{DefaultPointerCurve};
  // Pointer motion spread over the interval between messages (on by default), or sent whole with
  // each message. Any thread.
  void SetPointerSmoothing(bool on);
  bool PointerSmoothing();

  // The time of a pass; tests and benchmarks give a clock of their own.
  std::function<std::chrono::steady_clock::time_point()> Clock;

 private:
  struct TSums {
    float MouseX = 0, MouseY = 0;
    std::array<float, 8> Axis{};
    std::array<bool, 8> AxisTouched{};
    std::array<uint8_t, 4> Hats{};
    std::array<float, 4> XboxSticks{};
    std::array<float, 4> DS4Sticks{};
  };

  void Held(const TCodeAction& action, float value, IFMXInputSimulationService& service);
  void Release(const TCodeAction& action, IFMXInputSimulationService& service);
  void SetVJoyButton(bool pressed, AssignmentCode code);
  // The pads' sticks and reports and the joystick's axes, hats and frame, from Sums.
  void SendDevices();
  // A gyro stick target's deflection, added to the sums of its pad or joystick axes.
  void AddGyroStick(const TMotionOutput& motion);
  void RunPass();
  // The timer thread: sends the steps of the pointer motion that fall between passes.
  void PointerLoop();

  TControllerSet& Controllers;
  TControlBindings& Bindings;
  IUpdateView& View;
  TPlatformServices& Services;
  TSums Sums;

  // A pass and a pointer step never overlap: both use the output service.
  std::mutex PassLock;
  TPointerMotion Pointer;
  std::condition_variable PointerWake;
  std::thread PointerThread;
  bool PointerStop = false;
  // When the waiting timer thread wakes by itself (max: only when woken). A pass wakes it only
  // for an earlier step (TPointerMotion::NeedsWake), after letting go of PassLock, which the
  // thread would otherwise wait for at once.
  std::chrono::steady_clock::time_point PointerAwakeAt = std::chrono::steady_clock::time_point::max();
  bool PointerWakeDue = false;
  std::string DeviceError;
  // The request mean time changes every 100 requests: its text is made only then.
  double MeanTime = 0;
  std::string MeanTimeText;
};

}  // namespace kestrova
