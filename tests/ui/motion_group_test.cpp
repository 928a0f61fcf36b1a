// The GamePad page's Motion group: its controls drive the motion model, a loaded file shows in it,
// and the live turn rate reaches it from the GamePad's messages.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "intake/circular_buffer.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

TEST(MotionGroupTest, ControlsDriveTheModelAndEachTargetKeepsItsSensitivity) {
  TWindowFixture f;
  TMotionGroup& g = *f.Window.MotionGroup;
  const TGamePadMotion& motion = f.Window.Core->Motion;
  EXPECT_EQ(g.title(), "Motion");
  EXPECT_EQ(g.ComboBoxGyroTarget->currentText(), "Off");
  EXPECT_FALSE(g.SpinBoxGyroSensitivity->isEnabled());
  EXPECT_FALSE(g.ComboBoxGyroControl->isEnabled());
  EXPECT_EQ(g.ComboBoxGyroControl->count(), 26);
  EXPECT_EQ(g.ComboBoxGyroControl->currentText(), "ZL");

  g.ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  g.ComboBoxGyroActivation->setCurrentText("While held");
  EXPECT_TRUE(g.ComboBoxGyroControl->isEnabled());
  g.ComboBoxGyroControl->setCurrentText("Right Stick Click");
  EXPECT_EQ(g.LabelGyroUnit->text(), "px per \u00B0");
  g.SpinBoxGyroSensitivity->setValue(35);
  QTest::mouseClick(g.CheckBoxGyroInvertY, Qt::LeftButton);
  g.ComboBoxGyroTurn->setCurrentIndex(1);
  QTest::mouseClick(g.CheckBoxTrackpad, Qt::LeftButton);
  g.SpinBoxTrackpadSensitivity->setValue(1.5);

  TMotionSettings expected;
  expected.GyroTarget = TGyroTarget::Pointer;
  expected.Activation = TGyroActivation::WhileHeld;
  expected.ActivationControl = "RStickClick";
  expected.PointerSensitivity = 35;
  expected.InvertY = true;
  expected.Turn = TGyroTurn::Roll;
  expected.Trackpad = true;
  expected.TrackpadSensitivity = 1.5f;
  EXPECT_EQ(motion.Settings(), expected);

  // A stick target shows its own unit and value; the pointer's stays for when it comes back.
  g.ComboBoxGyroTarget->setCurrentText("Xbox right stick");
  EXPECT_EQ(g.LabelGyroUnit->text(), "% per \u00B0/s");
  EXPECT_DOUBLE_EQ(g.SpinBoxGyroSensitivity->value(), 1.0);
  g.SpinBoxGyroSensitivity->setValue(2.5);
  EXPECT_FLOAT_EQ(motion.Settings().StickSensitivity, 0.025f);
  g.ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  EXPECT_DOUBLE_EQ(g.SpinBoxGyroSensitivity->value(), 35.0);
  EXPECT_FLOAT_EQ(motion.Settings().StickSensitivity, 0.025f);
}

TEST(MotionGroupTest, ALoadedFileShowsInTheGroupAndASavedOneKeepsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.xml");
  {
    TWindowFixture f;
    f.Window.MotionGroup->ComboBoxGyroTarget->setCurrentText("DualShock 4 right stick");
    f.Window.MotionGroup->ComboBoxGyroActivation->setCurrentText("Toggled by");
    f.Window.MotionGroup->CheckBoxTrackpad->setChecked(true);
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.ButtonSaveSettings, Qt::LeftButton);
    ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  }
  TWindowFixture f;
  f.Dialogs.NextFile = path;
  QTest::mouseClick(f.Window.ButtonLoadSettings, Qt::LeftButton);
  ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  TMotionGroup& g = *f.Window.MotionGroup;
  EXPECT_EQ(g.ComboBoxGyroTarget->currentText(), "DualShock 4 right stick");
  EXPECT_EQ(g.ComboBoxGyroActivation->currentText(), "Toggled by");
  EXPECT_TRUE(g.CheckBoxTrackpad->isChecked());
  EXPECT_TRUE(g.SpinBoxTrackpadSensitivity->isEnabled());
  EXPECT_EQ(f.Window.Core->Motion.Settings().GyroTarget, TGyroTarget::DualShockRightStick);
}

TEST(MotionGroupTest, TheLiveTurnRateComesFromTheGamePadsMessages) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  w.MotionGroup->ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  EXPECT_EQ(w.MotionGroup->LabelGyroRate->text(), "Rate: 0, 0 \u00B0/s");
  // Turning right at 90 and tilting down at 45 degrees a second.
  ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":0,"gyroX":-0.125,"gyroY":-0.25}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.MotionGroup->LabelGyroRate->text() == "Rate: 90, 45 \u00B0/s"; }, 5000))
      << w.MotionGroup->LabelGyroRate->text().toStdString();
  w.MotionGroup->ComboBoxGyroTarget->setCurrentText("Off");
  EXPECT_EQ(w.MotionGroup->LabelGyroRate->text(), "Rate: off");
}

}  // namespace
}  // namespace kestrova
