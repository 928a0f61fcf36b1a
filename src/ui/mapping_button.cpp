#include "ui/mapping_button.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kestrova {

TMappingButton::TMappingButton(TGameControl* control, QWidget* parent) : QPushButton(parent), BoundControl(control) {
  setFocusPolicy(Qt::NoFocus);
  setProperty("mapping", true);
}

void TMappingButton::SetHeld(bool held) {
  if (IsHeld == held) return;
  if (held && InvertedIsStale()) MakeInverted();
  IsHeld = held;
  update();
}

bool TMappingButton::Held() const { return IsHeld; }

bool TMappingButton::InvertedIsStale() const {
  return Inverted.isNull() || InvertedText != text() || InvertedSize != size();
}

void TMappingButton::MakeInverted() {
  // Held controls flicker on and off at the message rate: the inverted picture is made once per
  // caption and size, outside of painting (a widget cannot render itself while it paints).
  const bool held = IsHeld;
  IsHeld = false;
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(Qt::white));
  render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  IsHeld = held;
  image.invertPixels(QImage::InvertRgb);
  Inverted = std::move(image);
  InvertedText = text();
  InvertedSize = size();
}

void TMappingButton::paintEvent(QPaintEvent* event) {
  if (!IsHeld) {
    QPushButton::paintEvent(event);
    return;
  }
  if (InvertedIsStale()) {
    // The caption changed while held: show it plainly now, inverted right after.
    QPushButton::paintEvent(event);
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (IsHeld && InvertedIsStale()) {
            MakeInverted();
            update();
          }
        },
        Qt::QueuedConnection);
    return;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), Inverted);
}

void TMappingButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    emit RightPressed(this, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QPushButton::mousePressEvent(event);
}

}  // namespace kestrova
