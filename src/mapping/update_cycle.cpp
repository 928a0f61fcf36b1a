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
    case TActionKind::MouseWheel: break;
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
  }
  PointerWake.notify_all();
  if (PointerThread.joinable()) PointerThread.join();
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
    TCodeAction action;
    for (auto& [control, binding] : Bindings) {
      if (binding.Released) continue;
      ClassifyCodeInto(binding.Code, action);
      Release(action, *service);
      binding.Released = true;
    }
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
  std::unique_lock<std::mutex> pass(PassLock);
  // Also when the pass throws: the motion it left must not wait for the next message.
  struct TWakeAfter {
    TUpdateCycle& Cycle;
    std::unique_lock<std::mutex>& Pass;
    ~TWakeAfter() {
      const bool wake = std::exchange(Cycle.PointerWakeDue, false);
      Pass.unlock();
      if (wake) Cycle.PointerWake.notify_one();
    }
  } wakeAfter{*this, pass};
  RunPass();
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

  for (auto& [control, binding] : Bindings) {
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
      const TGameControlAxisEmulatedButton* axis = control->AsAxisButton();
      ClassifyCodeInto(binding.Code, action);
      Held(action, axis ? std::fabs(axis->Value) : 0.0f, *service);
      binding.Released = false;
      if (highlight) View.SetHeld(control, true);
    } else if (!binding.Released) {
      ClassifyCodeInto(binding.Code, action);
      Release(action, *service);
      binding.Released = true;
      if (highlight) View.SetHeld(control, false);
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
