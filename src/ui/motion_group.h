#pragma once
// The "Motion" group of the GamePad page: gyro aiming (target, sideways rotation, activation and
// its control, sensitivity, inverts, the live turn rate) and the touch screen as a trackpad. Every
// change goes to the motion model at once, also while the server runs.

#include <QGroupBox>

#include "mapping/gamepad_motion.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace kestrova {

class TMotionGroup : public QGroupBox {
  Q_OBJECT

 public:
  TMotionGroup(TGamePadMotion& motion, QWidget* parent);

  // Shows the model's settings, after a settings file changed them.
  void ShowSettings();
  // The GamePad's turn rate as aiming sees it, degrees a second.
  void ShowRate(float x, float y);

  QComboBox* ComboBoxGyroTarget;
  QComboBox* ComboBoxGyroTurn;
  QComboBox* ComboBoxGyroActivation;
  QComboBox* ComboBoxGyroControl;  // GamePad controls; the item data is the control's name
  QDoubleSpinBox* SpinBoxGyroSensitivity;
  QLabel* LabelGyroUnit;
  QCheckBox* CheckBoxGyroInvertX;
  QCheckBox* CheckBoxGyroInvertY;
  QLabel* LabelGyroRate;
  QCheckBox* CheckBoxTrackpad;
  QDoubleSpinBox* SpinBoxTrackpadSensitivity;

 private:
  // The widgets into the model.
  void Apply();
  // Unit, range and value of the sensitivity box for the chosen target, and what is enabled.
  void ShowTarget();

  TGamePadMotion& Motion;
  // The settings as shown: both sensitivities are kept while the box shows one of them.
  TMotionSettings Shown;
  bool Showing = false;
};

}  // namespace kestrova
