#include "ui/mapping_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrova {

TInvertEffect::TInvertEffect(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

void TInvertEffect::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  QImage image = pixmap.toImage();
  image.invertPixels(QImage::InvertRgb);
  const QTransform saved = painter->worldTransform();
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, image);
  painter->setWorldTransform(saved);
}

TMappingButton::TMappingButton(TGameControl* control, QWidget* parent)
    : QPushButton(parent), BoundControl(control), Effect(new TInvertEffect(this)) {
  setGraphicsEffect(Effect);
  setFocusPolicy(Qt::NoFocus);
  setProperty("mapping", true);
}

void TMappingButton::SetHeld(bool held) {
  if (Effect->isEnabled() != held) Effect->setEnabled(held);
}

bool TMappingButton::Held() const { return Effect->isEnabled(); }

void TMappingButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    emit RightPressed(this, event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QPushButton::mousePressEvent(event);
}

}  // namespace kestrova
