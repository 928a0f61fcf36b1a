/*
 * Shows the gyro and trackpad settings of the GamePad and writes the user's changes back. Settings
 * flow in through ShowSettings, which copies them to Shown and from there to the widgets, and out
 * through Apply, which reads the widgets into Shown and configures Motion if something differs.
 * Both end in ShowTarget, which fits the sensitivity box and the greyed controls to the chosen
 * target. The flag Showing keeps the first path from setting off the second.
 */
#include "ui/motion_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "ui/greyed_reason.h"
#include "ui/mapping_tables.h"

namespace kestrova {

namespace {

// A row of the group: its parts from the left, each with the room before it and at least the width
// given; what is left of the row stays empty at its right end.
class TRow {
 public:
  // The layout joins the column at once, so rows appear in the order their TRow objects are made,
  // and the layout outlives this short-lived helper. Its own spacing is zero so that only the gaps
  // passed to Add count.
  explicit TRow(QVBoxLayout* rows) : Layout(new QHBoxLayout) {
    Layout->setSpacing(0);
    rows->addLayout(Layout);
  }
  template <class T>
  T* Add(int before, T* widget, int width) {
    // The widgets come without a parent; adding them to a layout that already belongs to the group
    // makes them the group's children, which then deletes them.
    if (before > 0) Layout->addSpacing(before);
    widget->setMinimumWidth(width);
    widget->setFixedHeight(RowHeight);
    Layout->addWidget(widget);
    return widget;
  }
  QLabel* Caption(int before, const QString& text, int width) { return Add(before, new QLabel(text), width); }
  // Runs at the closing brace of each block in the constructor, which is why every row has a block
  // of its own: the stretch must come after the last part.
  ~TRow() { Layout->addStretch(1); }

 private:
  static constexpr int RowHeight = 22;
  QHBoxLayout* Layout;
};

constexpr const char* GyroOffText = "The gyro is off; choose what it moves first.";

// Whatever is neither Off nor Pointer counts as a stick, so a target added to the enum is treated
// as one unless it is excluded here.
bool StickTarget(TGyroTarget target) { return target != TGyroTarget::Off && target != TGyroTarget::Pointer; }

}  // namespace

TMotionGroup::TMotionGroup(TGamePadMotion& motion, QWidget* parent)
    : QGroupBox(QStringLiteral("Motion"), parent), Motion(motion) {
  setObjectName("GroupBoxMotion");
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(11, 13, 11, 8);
  rows->setSpacing(6);
  {
    TRow row(rows);
    row.Caption(0, "Gyro:", 45);
    ComboBoxGyroTarget = row.Add(3, new QComboBox, 175);
    row.Caption(10, "Sideways:", 60);
    ComboBoxGyroTurn = row.Add(5, new QComboBox, 135);
  }
  ComboBoxGyroTarget->setObjectName("ComboBoxGyroTarget");
  // In the order of TGyroTarget.
  ComboBoxGyroTarget->addItems({"Off", "Mouse pointer", "Xbox right stick", "DualShock 4 right stick",
                                "Joystick X and Y axes", "Joystick Rx and Ry axes"});
  ComboBoxGyroTarget->setToolTip("Aim by turning the GamePad: what its turning moves");
  ComboBoxGyroTurn->setObjectName("ComboBoxGyroTurn");
  // The index is cast to TGyroTurn and back, so the items must keep the order of that enum.
  ComboBoxGyroTurn->addItems({"Turn (yaw)", "Steer (roll)"});
  ComboBoxGyroTurn->setToolTip("Turning left and right, or steering like a wheel, moves sideways; tilting moves up "
                               "and down");

  {
    TRow row(rows);
    row.Caption(0, "Active:", 45);
    ComboBoxGyroActivation = row.Add(3, new QComboBox, 110);
    ComboBoxGyroControl = row.Add(6, new QComboBox, 130);
    LabelGyroRate = row.Add(9, new QLabel, 135);
  }
  ComboBoxGyroActivation->setObjectName("ComboBoxGyroActivation");
  // Cast by index as well, here to TGyroActivation.
  ComboBoxGyroActivation->addItems({"Always", "While held", "Toggled by"});
  ComboBoxGyroControl->setObjectName("ComboBoxGyroControl");
  ComboBoxGyroControl->setToolTip("The control keeps its own assignment too");
  // The caption is what the user sees, the control name travels as the item's data: choosing "-"
  // stores Minus. Stored settings thus don't depend on the order or wording of the rows.
  for (const TMappingColumn& column : GamePadButtons().Columns)
    for (const TMappingRow& row : column.Rows)
      ComboBoxGyroControl->addItem(QString::fromLatin1(row.Caption), QString::fromLatin1(row.ControlName));
  LabelGyroRate->setObjectName("LabelGyroRate");
  LabelGyroRate->setToolTip("How fast the GamePad turns now, sideways and up or down, as the gyro target sees it");

  {
    TRow row(rows);
    row.Caption(0, "Sensitivity:", 70);
    SpinBoxGyroSensitivity = row.Add(2, new QDoubleSpinBox, 80);
    LabelGyroUnit = row.Caption(6, QString(), 95);
    CheckBoxGyroInvertX = row.Add(5, new QCheckBox("Invert X"), 85);
    CheckBoxGyroInvertY = row.Add(5, new QCheckBox("Invert Y"), 85);
  }
  SpinBoxGyroSensitivity->setObjectName("SpinBoxGyroSensitivity");
  LabelGyroUnit->setObjectName("LabelGyroUnit");
  CheckBoxGyroInvertX->setObjectName("CheckBoxGyroInvertX");
  CheckBoxGyroInvertY->setObjectName("CheckBoxGyroInvertY");

  {
    TRow row(rows);
    CheckBoxTrackpad = row.Add(0, new QCheckBox("Touch screen as trackpad"), 200);
    row.Caption(33, "Speed:", 60);
    SpinBoxTrackpadSensitivity = row.Add(5, new QDoubleSpinBox, 80);
  }
  rows->addStretch(1);
  CheckBoxTrackpad->setObjectName("CheckBoxTrackpad");
  CheckBoxTrackpad->setToolTip("Outside the enabled regions: slide to move the pointer, tap to click, tap and "
                               "slide to drag");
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

  // Filled before the signals are connected, and after all items and the trackpad's range are in
  // place, as an index or value set earlier would not take.
  ShowSettings();

  // These signals also fire when code changes a widget, not just the user; Apply tells the two
  // apart by Showing.
  for (QComboBox* box : {ComboBoxGyroTarget, ComboBoxGyroTurn, ComboBoxGyroActivation, ComboBoxGyroControl})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
  for (QCheckBox* box : {CheckBoxGyroInvertX, CheckBoxGyroInvertY, CheckBoxTrackpad})
    connect(box, &QCheckBox::toggled, this, [this] { Apply(); });
  for (QDoubleSpinBox* box : {SpinBoxGyroSensitivity, SpinBoxTrackpadSensitivity})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { Apply(); });
}

// One spin box serves two settings, the stick's percentage and the pointer's pixels, so its
// places, range, step, unit and value are all exchanged together. Works from Shown, which must
// hold the new target before the call.
void TMotionGroup::ShowTarget() {
  // A new range can clamp the old number and emit valueChanged. Without the block, Apply would run
  // in the middle of the change and store the old target's number as the new target's sensitivity.
  const QSignalBlocker block(SpinBoxGyroSensitivity);
  const bool stick = StickTarget(Shown.GyroTarget);
  if (stick) {
    // The places come first because the box rounds to them: 0.25 set while it has no decimals
    // would become 0.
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
  // The target box itself is left out, as it is the way to turn the gyro on again.
  const bool on = Shown.GyroTarget != TGyroTarget::Off;
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxGyroTurn, ComboBoxGyroActivation, SpinBoxGyroSensitivity,
                                                     CheckBoxGyroInvertX, CheckBoxGyroInvertY, LabelGyroRate})
    w->setEnabled(on);
  // This box can be greyed for two reasons, so its explanation is renewed with each change instead
  // of being set once in the constructor.
  ExplainWhenGreyed(ComboBoxGyroControl, on ? "The gyro is always active, so no control turns it on." : GyroOffText);
  ComboBoxGyroControl->setEnabled(on && Shown.Activation != TGyroActivation::Always);
  SpinBoxTrackpadSensitivity->setEnabled(Shown.Trackpad);
  if (!on) LabelGyroRate->setText(QStringLiteral("Rate: off"));
}

// Also fit for a later call, when the settings changed elsewhere: the widgets then follow and
// nothing is written back.
void TMotionGroup::ShowSettings() {
  Showing = true;
  Shown = Motion.Settings();
  ComboBoxGyroTarget->setCurrentIndex(static_cast<int>(Shown.GyroTarget));
  ComboBoxGyroTurn->setCurrentIndex(static_cast<int>(Shown.Turn));
  ComboBoxGyroActivation->setCurrentIndex(static_cast<int>(Shown.Activation));
  // A name that isn't in the list gives -1, and the box shows ZL instead. Shown keeps the stored
  // name until the next Apply reads the box.
  const int control = ComboBoxGyroControl->findData(QString::fromStdString(Shown.ActivationControl));
  ComboBoxGyroControl->setCurrentIndex(control >= 0 ? control : ComboBoxGyroControl->findData(QStringLiteral("ZL")));
  CheckBoxGyroInvertX->setChecked(Shown.InvertX);
  CheckBoxGyroInvertY->setChecked(Shown.InvertY);
  CheckBoxTrackpad->setChecked(Shown.Trackpad);
  SpinBoxTrackpadSensitivity->setValue(Shown.TrackpadSensitivity);
  ShowTarget();
  if (Shown.GyroTarget != TGyroTarget::Off) ShowRate(0, 0);
  // Cleared last: each setter above may emit its signal while the widgets below it still show old
  // values, and Apply would read that mixture.
  Showing = false;
}

void TMotionGroup::Apply() {
  if (Showing) return;
  // Kept because the target box has already changed while the sensitivity box still holds the old
  // target's number. Going from the pointer at 20 to a stick, 20 is stored as PointerSensitivity,
  // then ShowTarget loads StickPercent. Coming from Off, neither is touched.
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
  // Replaces "Rate: off" when the gyro has just been turned on; between two active targets the
  // last rate stays.
  if (Shown.GyroTarget != TGyroTarget::Off && before == TGyroTarget::Off) ShowRate(0, 0);
  // Only a real change starts aiming and touches over (a toggle that is on stays on otherwise).
  if (!(Shown == Motion.Settings())) Motion.Configure(Shown);
}

// Rounds to whole degrees, halves away from zero: 12.5 and -0.4 show as "13, 0". Rates that arrive
// while the gyro is off are dropped, so the label keeps saying so.
void TMotionGroup::ShowRate(float x, float y) {
  if (Shown.GyroTarget == TGyroTarget::Off) return;
  LabelGyroRate->setText(QStringLiteral("Rate: %1, %2 \u00B0/s").arg(std::lround(x)).arg(std::lround(y)));
}

}  // namespace kestrova
