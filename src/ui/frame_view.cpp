#include "ui/frame_view.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

void TFrameView::MarkPending() {
  if (IsPending) return;
  IsPending = true;
  if (OnPending) OnPending();
}

void TFrameView::ShowRequestMeanTime(const std::string& text) {
  if (text == MeanTime) return;
  MeanTime = text;
  if (MeanTime != ShownMeanTime) MarkPending();
}

void TFrameView::LightLamp() {
  Lamp = true;
  if (!LampShown) MarkPending();
}

void TFrameView::ShowTouchMark(float left, float top) {
  Touch = {true, left, top};
  if (!(Touch == ShownTouch)) MarkPending();
}

void TFrameView::HideTouchMark() {
  Touch = {};
  if (!(Touch == ShownTouch)) MarkPending();
}

void TFrameView::SetCubeAngles(float x, float y, float z) {
  Cube = {x, y, z};
  if (!(Cube == ShownCube)) MarkPending();
}

void TFrameView::ShowGyroRate(float x, float y) {
  // Bounded first: a report may carry any float.
  auto whole = [](float v) { return v == v ? std::lround(std::clamp(v, -1e6f, 1e6f)) : 0L; };
  Rate = {whole(x), whole(y), true};
  if (!(Rate == ShownRate)) MarkPending();
}

void TFrameView::SetCaption(const TGameControl* control, const std::string& caption) {
  Target.SetCaption(control, caption);
}

bool TFrameView::ShownHeld(const TGameControl* control) const {
  return std::find(HeldShown.begin(), HeldShown.end(), control) != HeldShown.end();
}

void TFrameView::SetShownHeld(const TGameControl* control, bool held) {
  auto it = std::find(HeldShown.begin(), HeldShown.end(), control);
  if (held && it == HeldShown.end()) HeldShown.push_back(control);
  if (!held && it != HeldShown.end()) HeldShown.erase(it);
}

void TFrameView::SetHeld(const TGameControl* control, bool held) {
  auto it = std::find_if(HeldChanges.begin(), HeldChanges.end(),
                         [control](const THeld& change) { return change.Control == control; });
  if (it != HeldChanges.end()) {
    it->Held = held;
    it->Pressed = it->Pressed || held;
    return;
  }
  if (held == ShownHeld(control)) return;
  HeldChanges.push_back({control, held, held});
  MarkPending();
}

void TFrameView::ApplyFrame() {
  IsPending = false;
  if (MeanTime != ShownMeanTime) {
    ShownMeanTime = MeanTime;
    Target.ShowRequestMeanTime(MeanTime);
  }
  if (Lamp && !LampShown) {
    LampShown = true;
    Target.LightLamp();
  }
  if (!(Touch == ShownTouch)) {
    ShownTouch = Touch;
    if (Touch.Shown)
      Target.ShowTouchMark(Touch.Left, Touch.Top);
    else
      Target.HideTouchMark();
  }
  if (!(Cube == ShownCube)) {
    ShownCube = Cube;
    Target.SetCubeAngles(Cube.X, Cube.Y, Cube.Z);
  }
  if (!(Rate == ShownRate)) {
    ShownRate = Rate;
    Target.ShowGyroRate(static_cast<float>(Rate.X), static_cast<float>(Rate.Y));
  }
  std::vector<THeld> changes;
  changes.swap(HeldChanges);
  for (const THeld& change : changes) {
    const bool show = change.Held || (change.Pressed && !ShownHeld(change.Control));
    if (show != ShownHeld(change.Control)) {
      SetShownHeld(change.Control, show);
      Target.SetHeld(change.Control, show);
    }
    // A tap shown for this frame is let go in the next.
    if (show && !change.Held) HeldChanges.push_back({change.Control, false, false});
  }
  if (!HeldChanges.empty()) MarkPending();
}

void TFrameView::Forget() {
  HeldChanges.clear();
  HeldShown.clear();
  Touch = ShownTouch = {};
  Cube = ShownCube = {};
}

}  // namespace kestrova
