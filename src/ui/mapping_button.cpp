#include "ui/mapping_button.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace kestrova {

TMappingButton::TMappingButton(TGameControl* control, QWidget* parent) : QPushButton(parent), BoundControl(control) {
  setFocusPolicy(Qt::NoFocus);
  setProperty("mapping", true);
}

void TMappingButton::SetCaption(const QString& name, uint8_t turbo) {
  if (turbo == 0) return setText(name);
  const QString rate = QStringLiteral(" \u00D7%1").arg(turbo);
  ensurePolished();
  // The room inside the frame and the style sheet's padding.
  QStyleOptionButton option;
  option.initFrom(this);
  const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
  const QFontMetrics metrics = fontMetrics();
  setText(metrics.elidedText(name, Qt::ElideRight, std::max(0, room - metrics.horizontalAdvance(rate))) + rate);
}

void TMappingButton::SetHeld(bool held) {
  if (IsHeld == held) return;
  // Taken before the change, so that the picture shows the plain look.
  if ((!LooksFresh() || (!LooksResting && Resting())) && isVisible()) TakeLooks();
  IsHeld = held;
  DrawnWhole(LooksFresh() && (IsHeld || (Resting() && LooksResting)));
  update();
}

bool TMappingButton::Held() const { return IsHeld; }

void TMappingButton::SetFallsThrough(bool fallsThrough) {
  if (FallsThrough() == fallsThrough) return;
  setProperty("fallsThrough", fallsThrough);
  // The style sheet reads the property when it looks at the button again; the pictures of the
  // looks show the old one.
  style()->unpolish(this);
  style()->polish(this);
  ForgetLooks();
  update();
}

bool TMappingButton::FallsThrough() const { return property("fallsThrough").toBool(); }

void TMappingButton::ForgetLooks() {
  Plain = Inverted = QImage();
  DrawnWhole(false);
}

bool TMappingButton::LooksFresh() const {
  return !Plain.isNull() && LooksText == text() && LooksSize == size() && LooksPlace == mapTo(window(), QPoint());
}

bool TMappingButton::Resting() const { return isEnabled() && !underMouse() && !isDown(); }

void TMappingButton::DrawnWhole(bool whole) {
  // While set, the window paints nothing behind the button: every pixel comes from a picture.
  if (testAttribute(Qt::WA_OpaquePaintEvent) != whole) setAttribute(Qt::WA_OpaquePaintEvent, whole);
}

void TMappingButton::TakeLooks() {
  // The window's pixels at the button's place, as it paints them with the button in its own
  // look; outside of painting (a widget cannot render itself while it paints).
  DrawnWhole(false);
  QWidget* top = window();
  const QPoint place = mapTo(top, QPoint());
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(top->palette().color(QPalette::Window));
  Taking = true;
  top->render(&image, QPoint(), QRegion(QRect(place, size())), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  Taking = false;
  Plain = image;
  image.invertPixels(QImage::InvertRgb);
  Inverted = std::move(image);
  LooksText = text();
  LooksSize = size();
  LooksPlace = place;
  LooksResting = Resting();
}

bool TMappingButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::EnabledChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
      // The look or the place changes: the window paints behind the button again.
      DrawnWhole(false);
      break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::ActivationChange:
      ForgetLooks();
      break;
    default:
      break;
  }
  return QPushButton::event(event);
}

void TMappingButton::paintEvent(QPaintEvent* event) {
  const bool fresh = !Taking && LooksFresh();
  if (fresh && (IsHeld || (LooksResting && Resting()))) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), IsHeld ? Inverted : Plain);
    return;
  }
  if (testAttribute(Qt::WA_OpaquePaintEvent)) {
    // The caption or the place changed since the last highlight, and the window painted nothing
    // behind the button: the old picture gives the background back, the button is drawn over it.
    if (!Plain.isNull() && LooksSize == size()) {
      QPainter painter(this);
      painter.drawImage(QPoint(0, 0), Plain);
    }
    DrawnWhole(false);
  }
  QPushButton::paintEvent(event);
  if (IsHeld && !Taking) {
    // The caption changed while held: shown plainly now, inverted right after.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (IsHeld && !LooksFresh() && isVisible()) {
            TakeLooks();
            DrawnWhole(true);
            update();
          }
        },
        Qt::QueuedConnection);
  }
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
