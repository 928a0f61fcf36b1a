#pragma once
// A mapping button: shows the display name of its control's code. A left click starts the key
// capture, a right press opens the assignment menu; while the control is held its colours are
// inverted.

#include <QGraphicsEffect>
#include <QPushButton>

namespace kestrova {

class TGameControl;

// Inverts the colours of what it is set on; created switched off.
class TInvertEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit TInvertEffect(QObject* parent = nullptr);

 protected:
  void draw(QPainter* painter) override;
};

class TMappingButton : public QPushButton {
  Q_OBJECT
 public:
  TMappingButton(TGameControl* control, QWidget* parent = nullptr);

  TGameControl* Control() const { return BoundControl; }
  void SetControl(TGameControl* control) { BoundControl = control; }
  // The highlight while the control is held; repaints only on a change.
  void SetHeld(bool held);
  bool Held() const;

 signals:
  void RightPressed(TMappingButton* button, QPoint globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TGameControl* BoundControl;
  TInvertEffect* Effect;
};

}  // namespace kestrova
