#pragma once
// A mapping button: shows the display name of its control's code. A left click starts the key
// capture, a right press opens the assignment menu; while the control is held its colours are
// inverted.

#include <QImage>
#include <QPushButton>

namespace kestrova {

class TGameControl;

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
  void paintEvent(QPaintEvent* event) override;

 private:
  bool InvertedIsStale() const;
  void MakeInverted();

  TGameControl* BoundControl;
  bool IsHeld = false;
  // The held look: the normal look with its colours inverted, made once per look of the button.
  QImage Inverted;
  QString InvertedText;
  QSize InvertedSize;
};

}  // namespace kestrova
