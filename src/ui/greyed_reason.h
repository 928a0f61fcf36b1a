#pragma once
// A control that is greyed out says why in its tooltip; enabled again, it shows its own tooltip.
// The reason follows every later setEnabled and setToolTip, so the code that greys a control
// need not know about it.

#include <QString>

class QAction;
class QWidget;

namespace kestrova {

// Gives widget the tooltip why while it is disabled; called again, it changes the reason.
void ExplainWhenGreyed(QWidget* widget, const QString& why);
// The same for a menu entry (its menu must show tooltips).
void ExplainWhenGreyed(QAction* action, const QString& why);

}  // namespace kestrova
