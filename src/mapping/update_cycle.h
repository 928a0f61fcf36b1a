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
//   THTTPParser parser(..., [&] { cycle.Run(); });
//
// Runs on one thread at a time: the thread that handles the text (the parser's, or a receiver's),
// holding the passes' lock (mapping/pass_lock.h), which every edit of the bindings, the regions
// and the motion takes too. Smoothed pointer motion between passes comes from a timer thread of
// its own, and so do the turbo repeats; neither ever runs during a pass.
//
// Layers: each binding's code is the one of the active layer (TLayerState), falling through to
// the base code where the layer has none. Layer and profile codes act at the press of their
// control only (not while it is held, not at its release), and a control that pressed one keeps
// acting as it until let go, whatever layer comes. When the layer changes, every held output
// whose code is not the same in the new layer is released first (keys up, buttons up, sticks and
// axes back to the centre) and the new codes act after; a control whose code and turbo are the
// same in both layers stays held.

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controllers/controller_set.h"
#include "mapping/update_view.h"
#include "output/input_simulation.h"
#include "mapping/control_bindings.h"
#include "mapping/gamepad_motion.h"
#include "mapping/layer_state.h"
#include "mapping/mouse_speed.h"
#include "mapping/pointer_motion.h"
#include "mapping/profile_action.h"
#include "mapping/turbo_repeat.h"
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
  // stay down in the system after the program is gone. Never throws. Also before the bindings
  // are swapped for others (a profile switch): turbo stops, every layer goes off, and a control
  // still held does nothing until it is let go, so no press of the old bindings acts in the new
  // ones (a held "Next profile" switches once).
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

  // The time of a pass; tests and benchmarks give a clock of their own (and clear TurboThread).
  std::function<std::chrono::steady_clock::time_point()> Clock;

  // Each press of a profile code, after the pass that saw it, outside the pass's lock and on its
  // thread, in the order pressed: it may change the bindings and call ReleaseAll.
  std::function<void(const TProfileAction&)> OnProfileAction;
  // The layer in effect after the last pass: 0 the base, else 1..4. Any thread.
  int ActiveLayer() const { return ShownLayer.load(std::memory_order_relaxed); }

  // The turbo repeats come from a thread of their own, started by the first pass that holds a
  // turbo binding, asleep while none is held. Cleared (before the first pass) the thread is never
  // started and the caller runs the timer with RunTurbo, on the clock of its passes.
  bool TurboThread = true;
  // The timer's work: the toggles due at now, sent at once. Waits for a pass that runs.
  void RunTurbo(std::chrono::steady_clock::time_point now);
  // When the timer has something to send; nullopt while nothing repeats.
  std::optional<std::chrono::steady_clock::time_point> NextTurboTick();
  // How often the timer's thread has woken up (each wait that ended).
  uint64_t TurboWakeups() const { return TurboWakeCount.load(std::memory_order_relaxed); }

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

  // A control that acts as the layer or profile code it pressed until it is let go; Code None:
  // it does nothing until then (it was held through ReleaseAll).
  struct TLatch {
    TGameControl* Control;
    AssignmentCode Code;
  };
  bool IsHeld(TGameControl* control, bool touching, float x, float y) const;
  bool IsLatched(const TGameControl* control) const;
  // Before the walk: the lets-go and presses of layer and profile codes, and the layer then.
  void UpdateLayers(bool touching, float x, float y);
  // Releases what layer from held that layer to gives another code.
  void ChangeLayer(int from, int to, bool touching, float x, float y, IFMXInputSimulationService& service);
  void HeldTurbo(const TGameControl* control, TControlBinding& binding, const TCodeAction& action, uint8_t rate,
                 std::chrono::steady_clock::time_point now, IFMXInputSimulationService& service);
  // Ends the control's repeat; false when it had none. Its output is released if down.
  bool StopTurbo(const TGameControl* control, TControlBinding& binding, IFMXInputSimulationService& service);
  void TurboStep(std::chrono::steady_clock::time_point now);
  void TurboLoop();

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

  TLayerState Layers;
  int Layer = 0;  // in effect for the codes of the last pass
  std::atomic<int> ShownLayer{0};
  std::vector<TLatch> Latches;
  // The controls with a layer or profile code in any layer, as of ConsoleRevision.
  std::vector<TGameControl*> ConsoleControls;
  uint64_t ConsoleRevision = ~uint64_t{0};
  std::vector<TProfileAction> ProfileActions;

  TTurboRepeat Turbo;
  bool TurboChanged = false;  // a repeat started or stopped in this pass
  std::vector<TTurboRepeat::TToggle> TurboDue;
  std::vector<TTurboRepeat::TEntry> TurboGone;
  std::condition_variable TurboWake;
  std::thread TurboTimer;
  bool TurboStop = false;
  // As for the pointer timer: when the waiting thread wakes by itself, and whether the pass must
  // wake it (for an earlier toggle) after letting go of PassLock.
  std::chrono::steady_clock::time_point TurboAwakeAt = std::chrono::steady_clock::time_point::max();
  bool TurboWakeDue = false;
  std::atomic<uint64_t> TurboWakeCount{0};
};

}  // namespace kestrova
