#include "ui/hand_over_events.h"

#include <QCoreApplication>

namespace kestrova {

THandOverEvents::THandOverEvents(std::function<void()> onEvent, QObject* parent)
    : QObject(parent), OnEvent(std::move(onEvent)) {}

QEvent::Type THandOverEvents::Type() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void THandOverEvents::Post() {
  if (Queued.exchange(true, std::memory_order_acq_rel)) return;
  QCoreApplication::postEvent(this, new QEvent(Type()));
}

bool THandOverEvents::event(QEvent* event) {
  if (event->type() != Type()) return QObject::event(event);
  // Cleared first: a Post from now on needs an event of its own.
  Queued.store(false, std::memory_order_release);
  if (OnEvent) OnEvent();
  return true;
}

}  // namespace kestrova
