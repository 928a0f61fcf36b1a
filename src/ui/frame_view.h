#pragma once
// Stands between the update cycle and a window: the cycle reports every message, up to a few
// hundred a second, while a screen shows one frame at a time and each repaint costs far more
// than the pass. This view keeps only the net change and hands it on when the window asks, once
// per display frame. Captions pass straight through (they change on user action, not per
// message). Used on one thread, the one that runs the update cycle.

#include <functional>
#include <string>
#include <vector>

#include "mapping/update_view.h"

namespace kestrova {

class TFrameView final : public IUpdateView {
 public:
  explicit TFrameView(IUpdateView& target) : Target(target) {}

  // Called when a change waits and none did before: the window starts its frame timer here.
  std::function<void()> OnPending;

  void ShowRequestMeanTime(const std::string& text) override;
  void LightLamp() override;
  void ShowTouchMark(float left, float top) override;
  void HideTouchMark() override;
  void SetHeld(const TGameControl* control, bool held) override;
  void SetCaption(const TGameControl* control, const std::string& caption) override;
  void SetCubeAngles(float x, float y, float z) override;
  // Passed on in whole degrees a second: the sensor's noise would otherwise repaint every frame.
  void ShowGyroRate(float x, float y) override;

  bool Pending() const { return IsPending; }
  // Hands the waiting changes to the target. A control that was pressed and let go again since
  // the last frame is shown held for this frame and released in the next, so a short tap still
  // shows; OnPending is called again for that.
  void ApplyFrame();
  // Drops what waits and forgets what the target shows, after the window cleared it itself.
  void Forget();

 private:
  struct THeld {
    const TGameControl* Control;
    bool Held;     // the latest state
    bool Pressed;  // held at some point since the last frame
  };

  void MarkPending();
  bool ShownHeld(const TGameControl* control) const;
  void SetShownHeld(const TGameControl* control, bool held);

  IUpdateView& Target;
  bool IsPending = false;

  std::string MeanTime, ShownMeanTime;
  bool Lamp = false, LampShown = false;

  // What the cycle asked for last, and what the target shows; the window starts with the mark
  // hidden and the cube square.
  struct TTouch {
    bool Shown = false;
    float Left = 0, Top = 0;
    bool operator==(const TTouch&) const = default;
  };
  TTouch Touch, ShownTouch;
  struct TCube {
    float X = 0, Y = 0, Z = 0;
    bool operator==(const TCube&) const = default;
  };
  TCube Cube, ShownCube;
  struct TRate {
    long X = 0, Y = 0;
    bool Set = false;
    bool operator==(const TRate&) const = default;
  };
  TRate Rate, ShownRate;

  // Few controls are held or change at once; short vectors beat a map here.
  std::vector<THeld> HeldChanges;
  std::vector<const TGameControl*> HeldShown;
};

}  // namespace kestrova
