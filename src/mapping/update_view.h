#pragma once
// What the update cycle and the bindings show in the window: status text, lamp, touch mark,
// button captions and highlights, cube angles. The headless runner uses TNullUpdateView.

#include <string>

namespace kestrova {

class TGameControl;

class IUpdateView {
 public:
  virtual ~IUpdateView() = default;
  // The request mean time, already formatted ("%0.2f").
  virtual void ShowRequestMeanTime(const std::string& text) = 0;
  // Lights the lamp that tells at least one message has been processed.
  virtual void LightLamp() = 0;
  // Touch mark on the screen preview: top-left corner in preview units (427 x 240), or hidden.
  virtual void ShowTouchMark(float left, float top) = 0;
  virtual void HideTouchMark() = 0;
  // The highlight of a control's mapping button while the control is held. Called every pass
  // while held, once on release; a window only repaints on a change.
  virtual void SetHeld(const TGameControl* control, bool held) = 0;
  // The caption of a control's mapping button: the display name of its code.
  virtual void SetCaption(const TGameControl* control, const std::string& caption) = 0;
  // Rotation of the GamePad cube in degrees (reset first, then set).
  virtual void SetCubeAngles(float x, float y, float z) = 0;
  // The GamePad's turn rate as gyro aiming sees it, in degrees a second (+x right, +y down), while
  // aiming is set up: for choosing the sensitivity.
  virtual void ShowGyroRate(float /*x*/, float /*y*/) {}
  // After each pass, once its output is written, on its thread: a view that shows the passes in
  // frames may ask for one here, without keeping the output waiting.
  virtual void PassEnded() {}
  // False for a view that shows nothing, so callers can skip building its texts.
  virtual bool Shows() const { return true; }
};

class TNullUpdateView final : public IUpdateView {
 public:
  void ShowRequestMeanTime(const std::string&) override {}
  void LightLamp() override {}
  void ShowTouchMark(float, float) override {}
  void HideTouchMark() override {}
  void SetHeld(const TGameControl*, bool) override {}
  void SetCaption(const TGameControl*, const std::string&) override {}
  void SetCubeAngles(float, float, float) override {}
  bool Shows() const override { return false; }
};

}  // namespace kestrova
