#pragma once
// A mapping button: shows the display name of its code. A left click starts the key capture, a
// right press opens the assignment menu; while the control is held its colours are inverted. In a
// layer where the control has no code of its own it shows the base's code in a look of its own.

#include <QImage>
#include <QPushButton>
#include <cstdint>

namespace kestrova {

class TGameControl;

class TMappingButton : public QPushButton {
  Q_OBJECT
 public:
  TMappingButton(TGameControl* control, QWidget* parent = nullptr);

  TGameControl* Control() const { return BoundControl; }
  // The code's name and its turbo rate (0: none) as "Q ×10"; a name too long for the button with
  // the rate is shortened, so that the rate always shows.
  void SetCaption(const QString& name, uint8_t turbo);
  void SetControl(TGameControl* control) { BoundControl = control; }
  // The highlight while the control is held; repaints only on a change.
  void SetHeld(bool held);
  bool Held() const;
  // The control has no code of its own in the layer shown: the text is the base's code, greyed
  // in italics on a dashed frame. Repaints only on a change.
  void SetFallsThrough(bool fallsThrough);
  bool FallsThrough() const;
  // Drops the pictures of both looks, after what lies behind the button changed (a list row
  // that got selected): they are taken again at the next highlight.
  void ForgetLooks();

 signals:
  void RightPressed(TMappingButton* button, QPoint globalPos);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool LooksFresh() const;
  // Not hovered, pressed or greyed: the look the plain picture shows.
  bool Resting() const;
  void TakeLooks();
  void DrawnWhole(bool whole);

  TGameControl* BoundControl;
  bool IsHeld = false;
  // Held controls flicker on and off at up to a frame's rate. Both looks are pictures of the
  // window at the button's place (its background included), taken once per caption, size and
  // place; a highlight change then repaints this button alone from one of them, without its group
  // box and page behind it, which cost many times more (the style sheet's borders and the title).
  QImage Plain, Inverted;
  QString LooksText;
  QSize LooksSize;
  QPoint LooksPlace;
  bool LooksResting = false;  // taken while Resting(): the plain picture is usable
  bool Taking = false;
};

}  // namespace kestrova
