#pragma once
// Stands between the update cycle and a window: the cycle reports every message, up to a few
// hundred a second, on the thread that runs the passes, while a screen shows one frame at a time
// and each repaint costs far more than the pass. This view keeps only the net change and hands it
// to the window's thread once per frame: at the end of the pass that finds a frame due with
// changes waiting it asks for one (OnFrameDue), and the window applies it (ApplyFrame). Messages
// that change nothing shown ask for nothing, so the window's thread sleeps through them. Captions
// pass straight through (they change on the window's own edits, on its thread).

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapping/update_view.h"

namespace kestrova {

class TFrameView final : public IUpdateView {
 public:
  using TClock = std::chrono::steady_clock;

  // frame: the shortest time from one frame to the next. onFrameDue: OnFrameDue, there before any
  // pass can call it.
  explicit TFrameView(IUpdateView& target, std::chrono::milliseconds frame = std::chrono::milliseconds(50),
                      std::function<void()> onFrameDue = {})
      : OnFrameDue(std::move(onFrameDue)), Target(target), FrameLength(frame) {}

  // On the pass's thread, after a pass that leaves changes waiting once their frame is due; once
  // until the next ApplyFrame. Frames the passes do not ask for (the last changes before messages
  // stop, a tap's release) are the window's to time: ApplyFrame tells it that it showed something.
  std::function<void()> OnFrameDue;
  // The time; tests give a clock of their own before the first call.
  std::function<TClock::time_point()> Clock;
  // While messages keep coming, the lamp is passed on again after this long: the window can tell
  // that input goes on (the tray) without hearing of every message.
  static constexpr std::chrono::milliseconds InputInterval{500};

  // What the cycle shows: any thread, one pass at a time.
  void ShowRequestMeanTime(const std::string& text) override;
  void LightLamp() override;
  void ShowTouchMark(float left, float top) override;
  void HideTouchMark() override;
  void SetHeld(const TGameControl* control, bool held) override;
  void SetCaption(const TGameControl* control, const std::string& caption) override;
  void SetCubeAngles(float x, float y, float z) override;
  // Passed on in whole degrees a second: the sensor's noise would otherwise repaint every frame.
  void ShowGyroRate(float x, float y) override;
  void PassEnded() override;

  // The window's thread from here on.
  bool Pending() const;
  // Changes wait and a frame's length has passed since the last frame, less a millisecond: the
  // message that completes a frame comes a little before or after its length, as its wake-up goes.
  bool Due() const;
  // How long until a frame may follow the last one (zero when it may now).
  std::chrono::milliseconds UntilDue() const;
  // Hands the waiting changes to the target; false, and no frame counted, when none waited. A
  // control that was pressed and let go again since the last frame is shown held for this frame
  // and released in the next, so a short tap still shows; that release then waits.
  bool ApplyFrame();
  // Drops what waits and forgets what the target shows, after the window cleared it itself.
  void Forget();

 private:
  struct THeld {
    const TGameControl* Control;
    bool Held;     // the latest state
    bool Pressed;  // held at some point since the last frame
  };
  // What the cycle asked for last, and what the target shows; the window starts with the mark
  // hidden and the cube square.
  struct TTouch {
    bool Shown = false;
    float Left = 0, Top = 0;
    bool operator==(const TTouch&) const = default;
  };
  struct TCube {
    float X = 0, Y = 0, Z = 0;
    bool operator==(const TCube&) const = default;
  };
  struct TRate {
    long X = 0, Y = 0;
    bool Set = false;
    bool operator==(const TRate&) const = default;
  };

  TClock::time_point Now() const { return Clock ? Clock() : TClock::now(); }
  bool DueLocked(TClock::time_point now) const;
  bool ShownHeld(const TGameControl* control) const;
  void SetShownHeld(const TGameControl* control, bool held);

  IUpdateView& Target;
  const std::chrono::milliseconds FrameLength;

  // Everything below: the passes write it, ApplyFrame reads and clears it.
  mutable std::mutex Lock;
  bool IsPending = false;
  bool Asked = false;  // OnFrameDue was called for the changes waiting
  std::optional<TClock::time_point> LastFrame;

  std::string MeanTime, ShownMeanTime;
  bool Lamp = false, LampShown = false;
  bool InputSinceLamp = false, LampAgain = false;
  TClock::time_point LampShownAt{};

  TTouch Touch, ShownTouch;
  TCube Cube, ShownCube;
  TRate Rate, ShownRate;

  // Few controls are held or change at once; short vectors beat a map here.
  std::vector<THeld> HeldChanges;
  std::vector<const TGameControl*> HeldShown;
  // The highlights of the frame being applied, out of the lock (ApplyFrame's only).
  std::vector<std::pair<const TGameControl*, bool>> FrameHeld;
};

}  // namespace kestrova
