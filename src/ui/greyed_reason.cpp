#include "ui/greyed_reason.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

namespace kestrova {

namespace {

// Watches its widget: the reason while it is disabled, its own tooltip otherwise. A tooltip that
// someone else sets is taken as the widget's own, whatever the state.
class TGreyedReason : public QObject {
 public:
  explicit TGreyedReason(QWidget* widget) : QObject(widget), Widget(widget), Own(widget->toolTip()), Shown(Own) {
    widget->installEventFilter(this);
  }

  void SetWhy(const QString& why) {
    Why = why;
    Show();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ToolTipChange) Show();
    return false;
  }

 private:
  void Show() {
    if (Setting) return;
    const QString current = Widget->toolTip();
    if (current != Shown) Own = current;
    Shown = Widget->isEnabled() ? Own : Why;
    if (current == Shown) return;
    Setting = true;
    Widget->setToolTip(Shown);
    Setting = false;
  }

  QWidget* Widget;
  QString Why, Own, Shown;
  bool Setting = false;
};

// The same for an action; an empty own tooltip lets the action show its text.
class TGreyedActionReason : public QObject {
 public:
  explicit TGreyedActionReason(QAction* action) : QObject(action), Action(action) {
    connect(action, &QAction::enabledChanged, this, [this] { Show(); });
  }

  void SetWhy(const QString& why) {
    Why = why;
    Show();
  }

 private:
  void Show() { Action->setToolTip(Action->isEnabled() ? QString() : Why); }

  QAction* Action;
  QString Why;
};

// The watcher an object already has, or a new one.
template <class TReason, class TObject>
TReason* ReasonOf(TObject* object) {
  for (QObject* child : object->children())
    if (auto* reason = dynamic_cast<TReason*>(child)) return reason;
  return new TReason(object);
}

}  // namespace

void ExplainWhenGreyed(QWidget* widget, const QString& why) { ReasonOf<TGreyedReason>(widget)->SetWhy(why); }

void ExplainWhenGreyed(QAction* action, const QString& why) { ReasonOf<TGreyedActionReason>(action)->SetWhy(why); }

}  // namespace kestrova
