/*
 * Shows the GamePad's motion settings as a group of controls and passes the user's edits back to
 * the motion object. Shown is the working copy between the two: ShowSettings fills it from the
 * motion object and then sets the controls, while Apply reads the controls into it and configures
 * the motion object when something differs. Both call ShowTarget, which fits the shared
 * sensitivity box and the greying to the current target. The Showing flag keeps the first path
 * from setting off the second.
 */
#include "ui/motion_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

#include "ui/greyed_reason.h"
#include "ui/mapping_tables.h"

namespace kestrova {

namespace {

template <class T>
T* Place(T* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(left, top + 1, width, 19);
  return label;
}

constexpr const char* GyroOffText = "The gyro is off; choose what it moves first.";

// Written as an exclusion, so the joystick axes count as sticks too, and so would a target added
// to the enumeration later.
bool StickTarget(TGyroTarget target) { return target != TGyroTarget::Off && target != TGyroTarget::Pointer; }

}  // namespace

TMotionGroup::TMotionGroup(TGamePadMotion& motion, QWidget* parent)
    : QGroupBox(QStringLiteral("Motion"), parent), Motion(motion) {
  setObjectName("GroupBoxMotion");
  Caption("Gyro:", this, 12, 22, 45);
  ComboBoxGyroTarget = Place(new QComboBox(this), 60, 22, 175, 22);
  ComboBoxGyroTarget->setObjectName("ComboBoxGyroTarget");
  // In the order of TGyroTarget.
  ComboBoxGyroTarget->addItems({"Off", "Mouse pointer", "Xbox right stick", "DualShock 4 right stick",
                                "Joystick X and Y axes", "Joystick Rx and Ry axes"});
  ComboBoxGyroTarget->setToolTip("Aim by turning the GamePad: what its turning moves");
  Caption("Sideways:", this, 245, 22, 60);
  ComboBoxGyroTurn = Place(new QComboBox(this), 310, 22, 135, 22);
  ComboBoxGyroTurn->setObjectName("ComboBoxGyroTurn");
  // The item index is cast to TGyroTurn and back, so the items must keep that enumeration's order;
  // the activation box below relies on the same with TGyroActivation.
  ComboBoxGyroTurn->addItems({"Turn (yaw)", "Steer (roll)"});
  ComboBoxGyroTurn->setToolTip("Turning left and right, or steering like a wheel, moves sideways; tilting moves up "
                               "and down");

  Caption("Active:", this, 12, 50, 45);
  ComboBoxGyroActivation = Place(new QComboBox(this), 60, 50, 110, 22);
  ComboBoxGyroActivation->setObjectName("ComboBoxGyroActivation");
  ComboBoxGyroActivation->addItems({"Always", "While held", "Toggled by"});
  ComboBoxGyroControl = Place(new QComboBox(this), 176, 50, 130, 22);
  ComboBoxGyroControl->setObjectName("ComboBoxGyroControl");
  ComboBoxGyroControl->setToolTip("The control keeps its own assignment too");
  // Lists the controls in the mapping table's order, left column first. The caption is what the
  // user sees and the control name is the item's data, so "-" is stored as "Minus".
  for (const TMappingGroup& group : MappingGroups(TMappingFamily::GamePad))
    for (const TMappingColumn& column : group.Columns)
      for (const TMappingRow& row : column.Rows)
        ComboBoxGyroControl->addItem(QString::fromLatin1(row.Caption), QString::fromLatin1(row.ControlName));
  LabelGyroRate = Place(new QLabel(this), 315, 51, 135, 19);
  LabelGyroRate->setObjectName("LabelGyroRate");
  LabelGyroRate->setToolTip("How fast the GamePad turns now, sideways and up or down, as the gyro target sees it");

  Caption("Sensitivity:", this, 12, 78, 70);
  SpinBoxGyroSensitivity = Place(new QDoubleSpinBox(this), 84, 78, 80, 22);
  SpinBoxGyroSensitivity->setObjectName("SpinBoxGyroSensitivity");
  LabelGyroUnit = Caption(QString(), this, 170, 78, 95);
  LabelGyroUnit->setObjectName("LabelGyroUnit");
  CheckBoxGyroInvertX = Place(new QCheckBox("Invert X", this), 270, 78, 85, 22);
  CheckBoxGyroInvertX->setObjectName("CheckBoxGyroInvertX");
  CheckBoxGyroInvertY = Place(new QCheckBox("Invert Y", this), 360, 78, 85, 22);
  CheckBoxGyroInvertY->setObjectName("CheckBoxGyroInvertY");

  CheckBoxTrackpad = Place(new QCheckBox("Touch screen as trackpad", this), 12, 106, 200, 22);
  CheckBoxTrackpad->setObjectName("CheckBoxTrackpad");
  CheckBoxTrackpad->setToolTip("Outside the enabled regions: slide to move the pointer, tap to click, tap and "
                               "slide to drag");
  Caption("Speed:", this, 245, 106, 60);
  SpinBoxTrackpadSensitivity = Place(new QDoubleSpinBox(this), 310, 106, 80, 22);
  SpinBoxTrackpadSensitivity->setObjectName("SpinBoxTrackpadSensitivity");
  // Ranges, units and places are the settings file's own, so a saved file shows as it was.
  SpinBoxTrackpadSensitivity->setRange(0, TMotionSettings::MaxTrackpadSensitivity);
  SpinBoxTrackpadSensitivity->setDecimals(TMotionSettings::TrackpadDecimals);
  SpinBoxTrackpadSensitivity->setSingleStep(0.25);
  SpinBoxTrackpadSensitivity->setSuffix(QStringLiteral(" \u00D7"));
  SpinBoxTrackpadSensitivity->setToolTip("Pointer pixels per pixel the finger moves on the GamePad");

  // What a greyed control says instead of its own tooltip.
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxGyroTurn, ComboBoxGyroActivation, SpinBoxGyroSensitivity,
                                                     CheckBoxGyroInvertX, CheckBoxGyroInvertY, LabelGyroRate})
    ExplainWhenGreyed(w, GyroOffText);
  ExplainWhenGreyed(SpinBoxTrackpadSensitivity, "The touch screen is no trackpad now; tick \"Touch screen as "
                                                "trackpad\" first.");

  // Comes before the connections below, so filling the controls for the first time cannot call
  // Apply.
  ShowSettings();

  for (QComboBox* box : {ComboBoxGyroTarget, ComboBoxGyroTurn, ComboBoxGyroActivation, ComboBoxGyroControl})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
  for (QCheckBox* box : {CheckBoxGyroInvertX, CheckBoxGyroInvertY, CheckBoxTrackpad})
    connect(box, &QCheckBox::toggled, this, [this] { Apply(); });
  for (QDoubleSpinBox* box : {SpinBoxGyroSensitivity, SpinBoxTrackpadSensitivity})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { Apply(); });
}

// Works from Shown alone, so callers must update that first. With the gyro off, the box takes the
// pointer's unit and value but is greyed.
void TMotionGroup::ShowTarget() {
  // Apply calls this with Showing false, so the box itself has to be silent. Otherwise a new range
  // that clamps the old value would run Apply again, and a pointer value cut to the stick range
  // would be saved as the stick percentage.
  const QSignalBlocker block(SpinBoxGyroSensitivity);
  const bool stick = StickTarget(Shown.GyroTarget);
  if (stick) {
    // Decimals and range come before the value, because the spin box rounds and clamps a value to
    // whatever is set at that moment.
    SpinBoxGyroSensitivity->setDecimals(TMotionSettings::StickDecimals);
    SpinBoxGyroSensitivity->setRange(0, TMotionSettings::MaxStickPercent);
    SpinBoxGyroSensitivity->setSingleStep(0.1);
    SpinBoxGyroSensitivity->setValue(Shown.StickPercent);
    LabelGyroUnit->setText(QStringLiteral("% per \u00B0/s"));
    SpinBoxGyroSensitivity->setToolTip("Stick deflection in percent for each degree a second the GamePad turns");
  } else {
    SpinBoxGyroSensitivity->setDecimals(TMotionSettings::PointerDecimals);
    SpinBoxGyroSensitivity->setRange(0, TMotionSettings::MaxPointerSensitivity);
    SpinBoxGyroSensitivity->setSingleStep(1);
    SpinBoxGyroSensitivity->setValue(Shown.PointerSensitivity);
    LabelGyroUnit->setText(QStringLiteral("px per \u00B0"));
    SpinBoxGyroSensitivity->setToolTip("Pointer pixels for each degree the GamePad turns");
  }
  const bool on = Shown.GyroTarget != TGyroTarget::Off;
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxGyroTurn, ComboBoxGyroActivation, SpinBoxGyroSensitivity,
                                                     CheckBoxGyroInvertX, CheckBoxGyroInvertY, LabelGyroRate})
    w->setEnabled(on);
  ExplainWhenGreyed(ComboBoxGyroControl, on ? "The gyro is always active, so no control turns it on." : GyroOffText);
  ComboBoxGyroControl->setEnabled(on && Shown.Activation != TGyroActivation::Always);
  SpinBoxTrackpadSensitivity->setEnabled(Shown.Trackpad);
  if (!on) LabelGyroRate->setText(QStringLiteral("Rate: off"));
}

void TMotionGroup::ShowSettings() {
  // Each setter below can emit a change signal. Without the flag the first one would run Apply,
  // which would read controls not yet set and put their old values into Shown.
  Showing = true;
  Shown = Motion.Settings();
  ComboBoxGyroTarget->setCurrentIndex(static_cast<int>(Shown.GyroTarget));
  ComboBoxGyroTurn->setCurrentIndex(static_cast<int>(Shown.Turn));
  ComboBoxGyroActivation->setCurrentIndex(static_cast<int>(Shown.Activation));
  const int control = ComboBoxGyroControl->findData(QString::fromStdString(Shown.ActivationControl));
  // A name that is not in the list shows as ZL. Shown keeps the unknown name until the next edit,
  // when Apply takes the name from the box.
  ComboBoxGyroControl->setCurrentIndex(control >= 0 ? control : ComboBoxGyroControl->findData(QStringLiteral("ZL")));
  CheckBoxGyroInvertX->setChecked(Shown.InvertX);
  CheckBoxGyroInvertY->setChecked(Shown.InvertY);
  CheckBoxTrackpad->setChecked(Shown.Trackpad);
  SpinBoxTrackpadSensitivity->setValue(Shown.TrackpadSensitivity);
  ShowTarget();
  if (Shown.GyroTarget != TGyroTarget::Off) ShowRate(0, 0);
  Showing = false;
}

void TMotionGroup::Apply() {
  if (Showing) return;
  // The old target decides where the number in the box belongs, so it is remembered before the new
  // target is read. Going from the pointer at 5 to a stick stores 5 as PointerSensitivity and then
  // shows StickPercent; going back brings the 5 up again. With the gyro off the box is greyed and
  // its number is not taken.
  const TGyroTarget before = Shown.GyroTarget;
  // The box shows the sensitivity of the target it was set up for.
  if (StickTarget(before))
    Shown.StickPercent = static_cast<float>(SpinBoxGyroSensitivity->value());
  else if (before == TGyroTarget::Pointer)
    Shown.PointerSensitivity = static_cast<float>(SpinBoxGyroSensitivity->value());
  Shown.GyroTarget = static_cast<TGyroTarget>(ComboBoxGyroTarget->currentIndex());
  Shown.Turn = static_cast<TGyroTurn>(ComboBoxGyroTurn->currentIndex());
  Shown.Activation = static_cast<TGyroActivation>(ComboBoxGyroActivation->currentIndex());
  Shown.ActivationControl = ComboBoxGyroControl->currentData().toString().toStdString();
  Shown.InvertX = CheckBoxGyroInvertX->isChecked();
  Shown.InvertY = CheckBoxGyroInvertY->isChecked();
  Shown.Trackpad = CheckBoxTrackpad->isChecked();
  Shown.TrackpadSensitivity = static_cast<float>(SpinBoxTrackpadSensitivity->value());
  ShowTarget();
  // Only leaving Off needs this, to replace "Rate: off" until the next rate comes in. A change
  // between two active targets keeps the rate on display.
  if (Shown.GyroTarget != TGyroTarget::Off && before == TGyroTarget::Off) ShowRate(0, 0);
  // Only a real change starts aiming and touches over (a toggle that is on stays on otherwise).
  if (!(Shown == Motion.Settings())) Motion.Configure(Shown);
}

void TMotionGroup::ShowRate(float x, float y) {
  // A rate that arrives while the gyro is off must not overwrite "Rate: off".
  if (Shown.GyroTarget == TGyroTarget::Off) return;
  // Halves round away from zero, so 2.5 shows as 3 and -2.5 as -3; -0.4 shows as 0, without a
  // minus sign.
  LabelGyroRate->setText(QStringLiteral("Rate: %1, %2 \u00B0/s").arg(std::lround(x)).arg(std::lround(y)));
}

}  // namespace kestrova
