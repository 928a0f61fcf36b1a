/*
 * Gathers what the passes report and hands the net difference to the target one frame at a time,
 * with one lock guarding the state both sides share. The setters keep the newest value and mark a
 * frame as pending when it differs from what was last shown. PassEnded asks for a frame once it is
 * due; ApplyFrame collects the differences under the lock and calls the target after releasing it.
 * A value that returns to the shown one does not withdraw the pending mark, so a frame may find
 * nothing to change.
 */
#include "ui/frame_view.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

void TFrameView::ShowRequestMeanTime(const std::string& text) {
  std::lock_guard<std::mutex> guard(Lock);
  if (text == MeanTime) return;
  MeanTime = text;
  if (MeanTime != ShownMeanTime) IsPending = true;
}

void TFrameView::LightLamp() {
  std::lock_guard<std::mutex> guard(Lock);
  Lamp = true;
  InputSinceLamp = true;
  if (!LampShown) IsPending = true;
}

void TFrameView::ShowTouchMark(float left, float top) {
  std::lock_guard<std::mutex> guard(Lock);
  Touch = {true, left, top};
  if (!(Touch == ShownTouch)) IsPending = true;
}

void TFrameView::HideTouchMark() {
  std::lock_guard<std::mutex> guard(Lock);
  Touch = {};
  if (!(Touch == ShownTouch)) IsPending = true;
}

void TFrameView::SetCubeAngles(float x, float y, float z) {
  std::lock_guard<std::mutex> guard(Lock);
  Cube = {x, y, z};
  if (!(Cube == ShownCube)) IsPending = true;
}

void TFrameView::ShowGyroRate(float x, float y) {
  // Bounded first: a report may carry any float.
  auto whole = [](float v) { return v == v ? std::lround(std::clamp(v, -1e6f, 1e6f)) : 0L; };
  std::lock_guard<std::mutex> guard(Lock);
  // Set makes the first report differ from the untouched ShownRate even when both rates round to
  // 0, so a zero reading is still passed on once. NaN counts as 0.
  Rate = {whole(x), whole(y), true};
  if (!(Rate == ShownRate)) IsPending = true;
}

void TFrameView::SetCaption(const TGameControl* control, const std::string& caption) {
  Target.SetCaption(control, caption);
}

// The caller holds Lock, here and in SetShownHeld.
bool TFrameView::ShownHeld(const TGameControl* control) const {
  return std::find(HeldShown.begin(), HeldShown.end(), control) != HeldShown.end();
}

void TFrameView::SetShownHeld(const TGameControl* control, bool held) {
  auto it = std::find(HeldShown.begin(), HeldShown.end(), control);
  if (held && it == HeldShown.end()) HeldShown.push_back(control);
  if (!held && it != HeldShown.end()) HeldShown.erase(it);
}

void TFrameView::SetHeld(const TGameControl* control, bool held) {
  std::lock_guard<std::mutex> guard(Lock);
  auto it = std::find_if(HeldChanges.begin(), HeldChanges.end(),
                         [control](const THeld& change) { return change.Control == control; });
  // One entry per control sums up everything since the last frame: a press and a release leave
  // Held false but Pressed true, which is how ApplyFrame recognises a tap.
  if (it != HeldChanges.end()) {
    it->Held = held;
    it->Pressed = it->Pressed || held;
    return;
  }
  if (held == ShownHeld(control)) return;
  HeldChanges.push_back({control, held, held});
  IsPending = true;
}

bool TFrameView::DueLocked(TClock::time_point now) const {
  return IsPending && (!LastFrame || now - *LastFrame >= FrameLength - std::chrono::milliseconds(1));
}

void TFrameView::PassEnded() {
  bool ask = false;
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Most passes end here: nothing waits and the lamp was passed on lately.
    if (!IsPending && !(InputSinceLamp && LampShown)) return;
    const TClock::time_point now = Now();
    // A lamp already shown marks nothing as pending by itself, so continuing input is turned into
    // a change here once InputInterval has passed.
    if (InputSinceLamp && LampShown && !LampAgain && now - LampShownAt >= InputInterval) {
      LampAgain = true;
      IsPending = true;
    }
    if (!Asked && DueLocked(now)) ask = Asked = true;
  }
  // Called with the lock released, because the mutex is not recursive and the callback may call
  // back into this view.
  if (ask && OnFrameDue) OnFrameDue();
}

bool TFrameView::Pending() const {
  std::lock_guard<std::mutex> guard(Lock);
  return IsPending;
}

bool TFrameView::Due() const {
  std::lock_guard<std::mutex> guard(Lock);
  return DueLocked(Now());
}

std::chrono::milliseconds TFrameView::UntilDue() const {
  std::lock_guard<std::mutex> guard(Lock);
  if (!LastFrame) return std::chrono::milliseconds(0);
  const auto left = *LastFrame + FrameLength - Now();
  // Rounded up so that a timer set to the result does not fire early: 12.3 ms left gives 13.
  return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool TFrameView::ApplyFrame() {
  std::optional<std::string> meanTime;
  bool lamp = false;
  std::optional<TTouch> touch;
  std::optional<TCube> cube;
  std::optional<TRate> rate;
  FrameHeld.clear();
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (!IsPending) return false;
    IsPending = false;
    Asked = false;
    const TClock::time_point now = Now();
    LastFrame = now;
    if (MeanTime != ShownMeanTime) meanTime = ShownMeanTime = MeanTime;
    if (Lamp && (!LampShown || LampAgain)) {
      lamp = LampShown = true;
      LampAgain = InputSinceLamp = false;
      LampShownAt = now;
    }
    if (!(Touch == ShownTouch)) touch = ShownTouch = Touch;
    if (!(Cube == ShownCube)) cube = ShownCube = Cube;
    if (!(Rate == ShownRate)) rate = ShownRate = Rate;
    std::vector<THeld> changes;
    // Swapped out so that releases for the next frame can be queued in HeldChanges while this list
    // is walked.
    changes.swap(HeldChanges);
    for (const THeld& change : changes) {
      // For a tap, the shown state decides: a control not yet shown held lights up now, while one
      // already shown held is let go at once.
      const bool show = change.Held || (change.Pressed && !ShownHeld(change.Control));
      if (show != ShownHeld(change.Control)) {
        SetShownHeld(change.Control, show);
        FrameHeld.emplace_back(change.Control, show);
      }
      // A tap shown for this frame is let go in the next.
      if (show && !change.Held) HeldChanges.push_back({change.Control, false, false});
    }
    if (!HeldChanges.empty()) IsPending = true;
  }
  // The widgets change out of the lock: a pass never waits for them.
  if (meanTime) Target.ShowRequestMeanTime(*meanTime);
  if (lamp) Target.LightLamp();
  if (touch) {
    if (touch->Shown)
      Target.ShowTouchMark(touch->Left, touch->Top);
    else
      Target.HideTouchMark();
  }
  if (cube) Target.SetCubeAngles(cube->X, cube->Y, cube->Z);
  if (rate) Target.ShowGyroRate(static_cast<float>(rate->X), static_cast<float>(rate->Y));
  for (const auto& [control, held] : FrameHeld) Target.SetHeld(control, held);
  return true;
}

void TFrameView::Forget() {
  std::lock_guard<std::mutex> guard(Lock);
  HeldChanges.clear();
  HeldShown.clear();
  // Wanted and shown values are reset together, so neither the mark nor the cube counts as changed
  // until a pass reports something new.
  Touch = ShownTouch = {};
  Cube = ShownCube = {};
}

}  // namespace kestrova
