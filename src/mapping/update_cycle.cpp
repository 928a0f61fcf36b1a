#include "mapping/update_cycle.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "intake/request_meter.h"
#include "output/input_simulation.h"
#include "system/stage_times.h"
#include "system/thread_name.h"
#include "system/thread_priority.h"

namespace kestrova {

namespace {
constexpr int32_t WheelNotch = 120;
constexpr uint32_t FirstAxisUsage = 0x30;
constexpr uint8_t LeftButton = 1;
}  // namespace

void TUpdateCycle::SetVJoyButton(bool pressed, AssignmentCode code) {
  if (!VJoy) return;
  // Keep the pass going so every other output of this message is still delivered; the first
  // error is raised once the pass is done.
  try {
    VJoy->SetButton(pressed, code);
  } catch (const std::exception& e) {
    if (DeviceError.empty()) DeviceError = e.what();
  }
}

void TUpdateCycle::Held(const TCodeAction& action, float value, IFMXInputSimulationService& service) {
  switch (action.Kind) {
    case TActionKind::Nothing: break;
    case TActionKind::VJoyAxis:
      Sums.Axis[action.Index] += action.Sign * value;
      Sums.AxisTouched[action.Index] = true;
      break;
    case TActionKind::VJoyHat: Sums.Hats[action.Index] |= action.Bit; break;
    case TActionKind::VJoyButton: SetVJoyButton(true, action.Code); break;
    case TActionKind::XboxButton:
      if (Xbox) Xbox->SetButton(true, action.Index);
      break;
    case TActionKind::XboxStick: Sums.XboxSticks[action.Index] += action.Sign * value; break;
    case TActionKind::DS4Button:
      if (DualShock) DualShock->SetButton(true, action.Index);
      break;
    case TActionKind::DS4Stick: Sums.DS4Sticks[action.Index] += action.Sign * value; break;
    case TActionKind::MouseMotion:
      (action.Index == 0 ? Sums.MouseX : Sums.MouseY) +=
          action.Sign * ApplyPointerCurve(PointerCurve.load(std::memory_order_relaxed), value);
      break;
    case TActionKind::MouseButton: service.MouseDown(action.Index); break;
    case TActionKind::MouseWheel: service.MouseWheel(action.Index, WheelNotch); break;
    case TActionKind::Key: service.KeyDown(action.Code); break;
    // Acted on at the press, before the walk (UpdateLayers).
    case TActionKind::LayerHold:
    case TActionKind::LayerToggle:
    case TActionKind::ProfileStep:
    case TActionKind::ProfileSelect: break;
  }
}

void TUpdateCycle::Release(const TCodeAction& action, IFMXInputSimulationService& service) {
  switch (action.Kind) {
    case TActionKind::VJoyAxis:
      // The sum is left alone: the axis goes back to its centre unless another control drives it.
      Sums.AxisTouched[action.Index] = true;
      break;
    case TActionKind::VJoyButton: SetVJoyButton(false, action.Code); break;
    case TActionKind::XboxButton:
      if (Xbox) Xbox->SetButton(false, action.Index);
      break;
    case TActionKind::DS4Button:
      if (DualShock) DualShock->SetButton(false, action.Index);
      break;
    case TActionKind::MouseButton: service.MouseUp(action.Index); break;
    case TActionKind::Key: service.KeyUp(action.Code); break;
    case TActionKind::Nothing:
    case TActionKind::VJoyHat:
    case TActionKind::XboxStick:
    case TActionKind::DS4Stick:
    case TActionKind::MouseMotion:
    case TActionKind::MouseWheel:
    case TActionKind::LayerHold:
    case TActionKind::LayerToggle:
    case TActionKind::ProfileStep:
    case TActionKind::ProfileSelect: break;
  }
}

void TUpdateCycle::SendDevices() {
  if (Xbox) {
    for (int s = 0; s < 4; ++s) Xbox->SetStick(ScaleXboxStick(Sums.XboxSticks[s]), s);
    Xbox->SendReport();
  }
  if (DualShock) {
    for (int s = 0; s < 4; ++s) DualShock->SetStick(ScaleDS4Stick(Sums.DS4Sticks[s]), s);
    DualShock->SendReport();
  }
  if (VJoy) {
    for (uint32_t i = 0; i < 8; ++i)
      if (Sums.AxisTouched[i]) VJoy->SetAxisValue(ScaleAxis(Sums.Axis[i], VJoyLayout.AxisRanges[i]), FirstAxisUsage + i);
    // A device with discrete hats is driven through them only, even if it also has continuous ones.
    if (VJoyLayout.DiscreteHatCount > 0) {
      for (int h = 1; h <= std::min(VJoyLayout.DiscreteHatCount, 4); ++h)
        VJoy->SetDiscreteHat(Sums.Hats[h - 1], static_cast<uint8_t>(h));
    } else if (VJoyLayout.ContinuousHatCount > 0) {
      for (int h = 1; h <= std::min(VJoyLayout.ContinuousHatCount, 4); ++h)
        VJoy->SetContinuousHat(Sums.Hats[h - 1], static_cast<uint8_t>(h));
    }
    VJoy->SendReport();
  }
}

void TUpdateCycle::AddGyroStick(const TMotionOutput& motion) {
  // Each device's own sense of up: XInput +y, the DualShock 4 report and HID axes grow downward.
  auto axes = [&](size_t x) {
    Sums.Axis[x] += motion.StickX;
    Sums.Axis[x + 1] -= motion.StickY;
    Sums.AxisTouched[x] = Sums.AxisTouched[x + 1] = true;
  };
  switch (Motion->Settings().GyroTarget) {
    case TGyroTarget::XboxRightStick:
      Sums.XboxSticks[2] += motion.StickX;
      Sums.XboxSticks[3] += motion.StickY;
      break;
    case TGyroTarget::DualShockRightStick:
      Sums.DS4Sticks[2] += motion.StickX;
      Sums.DS4Sticks[3] -= motion.StickY;
      break;
    case TGyroTarget::VJoyXY: axes(0); break;
    case TGyroTarget::VJoyRxRy: axes(3); break;
    case TGyroTarget::Off:
    case TGyroTarget::Pointer: break;
  }
}

TUpdateCycle::~TUpdateCycle() {
  {
    std::lock_guard<std::mutex> pass(PassLock);
    PointerStop = true;
    TurboStop = true;
  }
  PointerWake.notify_all();
  TurboWake.notify_all();
  if (PointerThread.joinable()) PointerThread.join();
  if (TurboTimer.joinable()) TurboTimer.join();
}

void TUpdateCycle::SetPointerSmoothing(bool on) {
  std::lock_guard<std::mutex> pass(PassLock);
  Pointer.Smoothing = on;
}

bool TUpdateCycle::PointerSmoothing() {
  std::lock_guard<std::mutex> pass(PassLock);
  return Pointer.Smoothing;
}

void TUpdateCycle::PointerLoop() {
  SetCurrentThreadName("PointerTimer");
  RaiseInputThreadPriority();
  std::unique_lock<std::mutex> pass(PassLock);
  while (!PointerStop) {
    const auto next = Pointer.WakeAt(std::chrono::steady_clock::now());
    if (!next) {
      PointerAwakeAt = std::chrono::steady_clock::time_point::max();
      PointerWake.wait(pass);  // nothing to send: asleep until a pass leaves motion
      continue;
    }
    PointerAwakeAt = *next;
    if (PointerWake.wait_until(pass, *next) == std::cv_status::no_timeout) continue;
    // After a wait for a message that was expected and has not come, this sends nothing.
    const TPointerStep step = Pointer.Tick(std::chrono::steady_clock::now());
    if (!step.Moves()) continue;
    auto service = Services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService);
    if (!service) continue;
    try {
      service->MouseMove(static_cast<float>(step.X), static_cast<float>(step.Y), false);
      service->SendQueue();
    } catch (const std::exception&) {
      // The pass reports output errors; a step that failed is only a step lost.
    }
  }
}

void TUpdateCycle::ReleaseAll() {
  std::lock_guard<std::mutex> pass(PassLock);
  Pointer.Reset();
  const bool trackpadButton = Motion && Motion->Release();
  auto service = Services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService);
  if (!service) return;
  try {
    Sums = TSums{};  // sticks centred; a released axis goes back to its centre
    if (trackpadButton) service->MouseUp(LeftButton);
    if (Motion && GyroTargetCode(Motion->Settings().GyroTarget) != codes::None) {
      TMotionOutput centred;
      AddGyroStick(centred);  // joystick axes are only sent when touched
    }
    // Repeats that are down are let go; their bindings have nothing else to release.
    for (const TTurboRepeat::TEntry& entry : Turbo.List())
      if (entry.Down()) Release(entry.Action, *service);
    TCodeAction action;
    for (auto& [control, binding] : Bindings) {
      const bool repeating = binding.Repeating;
      binding.Repeating = false;
      if (binding.Released) continue;
      if (!IsLatched(control)) {
        if (!repeating) {
          ClassifyCodeInto(binding.CodeIn(Layer), action);
          Release(action, *service);
        }
        Latches.push_back({control, codes::None});
      }
      binding.Released = true;
    }
    for (TLatch& latch : Latches) latch.Code = codes::None;  // also those of controls gone since
    Turbo.Clear();
    Layers.Reset();
    Layer = 0;
    ShownLayer.store(0, std::memory_order_relaxed);
    // Keys and buttons first: a joystick without its library throws.
    service->SendQueue();
    SendDevices();
  } catch (const std::exception&) {
    // The program is ending; a device that fails now has nothing left to tell.
  }
}

void TUpdateCycle::ClearView() {
  View.HideTouchMark();
  View.SetCubeAngles(0.0f, 0.0f, 0.0f);
  if (!View.Shows()) return;
  for (const auto& [control, binding] : Bindings) View.SetHeld(control, false);
}

void TUpdateCycle::Run() {
  std::exception_ptr failure;
  std::vector<TProfileAction> pressed;
  {
    std::unique_lock<std::mutex> pass(PassLock);
    // Also when the pass throws: the motion it left must not wait for the next message.
    struct TWakeAfter {
      TUpdateCycle& Cycle;
      std::unique_lock<std::mutex>& Pass;
      ~TWakeAfter() {
        const bool wake = std::exchange(Cycle.PointerWakeDue, false);
        const bool turbo = std::exchange(Cycle.TurboWakeDue, false);
        Pass.unlock();
        if (wake) Cycle.PointerWake.notify_one();
        if (turbo) Cycle.TurboWake.notify_one();
      }
    } wakeAfter{*this, pass};
    try {
      RunPass();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!ProfileActions.empty()) pressed.swap(ProfileActions);
  }
  View.PassEnded();
  // Out of the lock: switching profiles changes the bindings and may release everything.
  if (OnProfileAction)
    for (const TProfileAction& action : pressed) OnProfileAction(action);
  if (failure) std::rethrow_exception(failure);
}

bool TUpdateCycle::IsHeld(TGameControl* control, bool touching, float x, float y) const {
  if (touching && control->Kind == RegionKind && Regions) {
    const TScreenRegion* region = Regions->FindByControl(control);
    if (region && region->Enabled && RectContains(region->Rect, x, y)) return true;
  }
  const TGameControlButton* button = control->AsButton();
  return button && button->Pressed;
}

bool TUpdateCycle::IsLatched(const TGameControl* control) const {
  for (const TLatch& latch : Latches)
    if (latch.Control == control) return true;
  return false;
}

void TUpdateCycle::UpdateLayers(bool touching, float x, float y) {
  if (ConsoleRevision != Bindings.Revision()) {
    ConsoleControls.clear();
    for (const auto& [control, binding] : Bindings) {
      bool console = false;
      binding.ForEachCode([&](AssignmentCode code) { console = console || IsConsoleCode(code); });
      if (console) ConsoleControls.push_back(control);
    }
    ConsoleRevision = Bindings.Revision();
  }
  if (ConsoleControls.empty() && Latches.empty()) {
    Layers.Reset();  // nothing left that could switch a layer off
    return;
  }
  const bool highlight = View.Shows();
  TCodeAction action;
  // A control let go ends its hold. One whose binding is gone is not looked at (a removed region).
  for (auto it = Latches.begin(); it != Latches.end();) {
    TControlBinding* binding = Bindings.Find(it->Control);
    if (binding && IsHeld(it->Control, touching, x, y)) {
      ++it;
      continue;
    }
    ClassifyCodeInto(it->Code, action);
    if (action.Kind == TActionKind::LayerHold) Layers.LetGo(action.Index);
    if (binding) {
      binding->Released = true;
      if (highlight) View.SetHeld(it->Control, false);
    }
    it = Latches.erase(it);
  }
  // Presses, each read in the layer of the last pass: two in one message do not see each other.
  for (TGameControl* control : ConsoleControls) {
    TControlBinding* binding = Bindings.Find(control);
    if (!binding || !binding->Released || IsLatched(control) || !IsHeld(control, touching, x, y)) continue;
    const AssignmentCode code = binding->CodeIn(Layer);
    ClassifyCodeInto(code, action);
    switch (action.Kind) {
      case TActionKind::LayerHold: Layers.Hold(action.Index); break;
      case TActionKind::LayerToggle: Layers.Toggle(action.Index); break;
      case TActionKind::ProfileStep:
        ProfileActions.push_back({action.Sign > 0 ? TProfileAction::TKind::Next : TProfileAction::TKind::Previous, 0});
        break;
      case TActionKind::ProfileSelect:
        ProfileActions.push_back({TProfileAction::TKind::Select, action.Index});
        break;
      default: continue;  // another code in this layer: the walk presses it
    }
    Latches.push_back({control, code});
  }
}

void TUpdateCycle::ChangeLayer(int from, int to, bool touching, float x, float y,
                               IFMXInputSimulationService& service) {
  const bool highlight = View.Shows();
  TCodeAction action;
  for (auto& [control, binding] : Bindings) {
    if (binding.Released || IsLatched(control)) continue;
    if (binding.CodeIn(from) == binding.CodeIn(to) && binding.TurboIn(from) == binding.TurboIn(to)) continue;
    if (!StopTurbo(control, binding, service)) {
      ClassifyCodeInto(binding.CodeIn(from), action);
      Release(action, service);
    }
    // Still held, the walk presses the new code as it would a new press.
    binding.Released = true;
    if (highlight && !IsHeld(control, touching, x, y)) View.SetHeld(control, false);
  }
}

void TUpdateCycle::HeldTurbo(const TGameControl* control, TControlBinding& binding, const TCodeAction& action,
                             uint8_t rate, std::chrono::steady_clock::time_point now,
                             IFMXInputSimulationService& service) {
  if (binding.Repeating) {
    if (const TTurboRepeat::TEntry* entry = Turbo.Find(control); entry && entry->Action == action && entry->Rate == rate)
      return;  // the timer has it
    StopTurbo(control, binding, service);  // another code or rate than before
  }
  Held(action, 0.0f, service);
  Turbo.Start(control, action, rate, now);
  binding.Repeating = true;
  TurboChanged = true;
}

bool TUpdateCycle::StopTurbo(const TGameControl* control, TControlBinding& binding, IFMXInputSimulationService& service) {
  if (!binding.Repeating) return false;
  binding.Repeating = false;
  const std::optional<TTurboRepeat::TEntry> entry = Turbo.Stop(control);
  if (!entry) return false;
  if (entry->Down()) Release(entry->Action, service);
  TurboChanged = true;
  return true;
}

void TUpdateCycle::TurboStep(std::chrono::steady_clock::time_point now) {
  TurboDue.clear();
  Turbo.Tick(now, TurboDue);
  if (TurboDue.empty()) return;
  auto service = Services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService);
  if (!service) return;
  try {
    bool devices = false;
    for (const TTurboRepeat::TToggle& toggle : TurboDue) {
      if (toggle.Down)
        Held(toggle.Action, 0.0f, *service);
      else
        Release(toggle.Action, *service);
      devices = devices || (toggle.Action.Kind != TActionKind::Key && toggle.Action.Kind != TActionKind::MouseButton);
    }
    service->SendQueue();
    if (devices) SendDevices();
  } catch (const std::exception&) {
    // The pass reports output errors; a toggle that failed is only a toggle lost.
  }
}

void TUpdateCycle::RunTurbo(std::chrono::steady_clock::time_point now) {
  std::lock_guard<std::mutex> pass(PassLock);
  TurboStep(now);
}

std::optional<std::chrono::steady_clock::time_point> TUpdateCycle::NextTurboTick() {
  std::lock_guard<std::mutex> pass(PassLock);
  return Turbo.NextTick();
}

void TUpdateCycle::TurboLoop() {
  SetCurrentThreadName("TurboTimer");
  RaiseInputThreadPriority();
  std::unique_lock<std::mutex> pass(PassLock);
  while (!TurboStop) {
    const auto next = Turbo.NextTick();
    TurboAwakeAt = next ? *next : std::chrono::steady_clock::time_point::max();
    if (!next)
      TurboWake.wait(pass);  // nothing repeats: asleep until a pass starts a repeat
    else if (TurboWake.wait_until(pass, *next) == std::cv_status::timeout)
      TurboStep(std::chrono::steady_clock::now());
    TurboWakeCount.fetch_add(1, std::memory_order_relaxed);
  }
}

void TUpdateCycle::RunPass() {
  if (View.Shows()) {
    const double mean = RequestMeanTime();
    if (MeanTimeText.empty() || !(mean == MeanTime)) {
      char text[64];
      std::snprintf(text, sizeof text, "%0.2f", mean);
      MeanTime = mean;
      MeanTimeText = text;
    }
    View.ShowRequestMeanTime(MeanTimeText);
  }
  View.LightLamp();

  auto service = Services.Get<IFMXInputSimulationService>(IID_IFMXInputSimulationService);
  if (!service) throw std::runtime_error("_di_IFMXInputSimulationService is not available");

  TWiiUGamePad& pad = *Controllers.GamePad;
  const auto now = Clock ? Clock() : std::chrono::steady_clock::now();
  const bool touching = pad.tpTouch;
  const float touchX = static_cast<float>(pad.tpX) * PixelsToPreview;
  const float touchY = static_cast<float>(pad.tpY) * PixelsToPreview;
  if (touching && RectContains({0, 0, PreviewWidth, PreviewHeight}, touchX, touchY))
    View.ShowTouchMark(touchX - 2.5f, touchY - 2.5f);
  else
    View.HideTouchMark();

  Sums = TSums{};
  DeviceError.clear();
  const bool highlight = View.Shows();
  TCodeAction action;

  UpdateLayers(touching, touchX, touchY);
  if (const int active = Layers.Active(); active != Layer) {
    ChangeLayer(Layer, active, touching, touchX, touchY, *service);
    Layer = active;
    ShownLayer.store(active, std::memory_order_relaxed);
  }

  // Kept in locals: the calls in the loop could change the members, for all the compiler knows.
  const int layer = Layer;
  const bool latched = !Latches.empty();
  for (auto& [control, binding] : Bindings) {
    // IsHeld, written out: this loop is most of the pass.
    bool held = false;
    if (touching && control->Kind == RegionKind && Regions) {
      const TScreenRegion* region = Regions->FindByControl(control);
      if (region && region->Enabled) held = RectContains(region->Rect, touchX, touchY);
    }
    if (!held) {
      const TGameControlButton* button = control->AsButton();
      held = button && button->Pressed;
    }
    if (held) {
      if (!latched || !IsLatched(control)) {
        ClassifyCodeInto(binding.CodeIn(layer), action);
        const uint8_t rate = binding.TurboIn(layer);
        if (rate != 0 && TakesTurbo(action.Kind)) {
          HeldTurbo(control, binding, action, rate, now, *service);
        } else {
          const TGameControlAxisEmulatedButton* axis = control->AsAxisButton();
          Held(action, axis ? std::fabs(axis->Value) : 0.0f, *service);
        }
      }
      binding.Released = false;
      if (highlight) View.SetHeld(control, true);
    } else if (!binding.Released) {
      if (!binding.Repeating || !StopTurbo(control, binding, *service)) {
        ClassifyCodeInto(binding.CodeIn(layer), action);
        Release(action, *service);
      }
      binding.Released = true;
      if (highlight) View.SetHeld(control, false);
    }
  }
  if (!Turbo.Empty()) {
    // Repeats of bindings that are gone (a removed region) or no longer repeat.
    TurboGone.clear();
    Turbo.TakeUnseen(TurboGone);
    for (const TTurboRepeat::TEntry& entry : TurboGone)
      if (entry.Down()) Release(entry.Action, *service);
    TurboChanged = TurboChanged || !TurboGone.empty();
  }
  if (TurboChanged) {
    TurboChanged = false;
    if (TurboThread && !Turbo.Empty()) {
      if (!TurboTimer.joinable()) TurboTimer = std::thread([this] { TurboLoop(); });
      // A repeat stopped needs no wake: the thread finds nothing due when it wakes by itself.
      if (*Turbo.NextTick() < TurboAwakeAt) TurboWakeDue = true;
    }
  }

  TMotionOutput motion;
  if (Motion) {
    motion = Motion->Update(now, pad, Regions);
    if (motion.StickActive) AddGyroStick(motion);
    if (highlight && Motion->Settings().GyroTarget != TGyroTarget::Off)
      View.ShowGyroRate(Motion->RateX(), Motion->RateY());
  }

  SendDevices();

  // A drag's button goes down before its motion and up after the last of it.
  if (motion.ButtonDown) service->MouseDown(LeftButton);
  // Every pass, also one without motion: it ends the motion of the last one.
  const float speed = MouseSpeed.Speed();
  const TPointerStep step =
      Pointer.OnMessage(now, Sums.MouseX * speed + motion.PointerX, Sums.MouseY * speed + motion.PointerY);
  if (step.Moves()) service->MouseMove(static_cast<float>(step.X), static_cast<float>(step.Y), false);
  if (motion.ButtonUp) service->MouseUp(LeftButton);
  if (Pointer.NextTick()) {
    if (!PointerThread.joinable()) PointerThread = std::thread([this] { PointerLoop(); });
    // A thread that wakes by then (or very little later) finds the new step itself.
    if (Pointer.NeedsWake(PointerAwakeAt)) PointerWakeDue = true;
  }

  View.SetCubeAngles(-90.0f * pad.dirY.y, 0.0f, 90.0f * pad.dirX.y);
  MarkStage(TStage::Passed);
  service->SendQueue();
  MarkStage(TStage::Written);

  if (!DeviceError.empty()) throw std::runtime_error(DeviceError);
}

}  // namespace kestrova
