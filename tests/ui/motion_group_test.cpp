// The GamePad page's Motion group: its controls drive the motion model, a loaded file shows in it,
// and the live turn rate reaches it from the GamePad's messages.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "intake/circular_buffer.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

TEST(MotionGroupTest, ControlsDriveTheModelAndEachTargetKeepsItsSensitivity) {
  TWindowFixture f;
  ShowEveryPage(f.Window);
  TMotionGroup& g = f.Window.GamePadPage().Motion();
  const TGamePadMotion& motion = f.Window.Core->Motion();
  EXPECT_EQ(g.title(), "Motion");
  EXPECT_EQ(g.ComboBoxGyroTarget->currentText(), "Off");
  EXPECT_FALSE(g.SpinBoxGyroSensitivity->isEnabled());
  EXPECT_FALSE(g.ComboBoxGyroControl->isEnabled());
  // One entry for each of the GamePad page's 26 mapping buttons. The box shows captions while the
  // settings store control names: "Right Stick Click" below is stored as RStickClick.
  EXPECT_EQ(g.ComboBoxGyroControl->count(), 26);
  EXPECT_EQ(g.ComboBoxGyroControl->currentText(), "ZL");

  g.ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  g.ComboBoxGyroActivation->setCurrentText("While held");
  // Choosing a target and "While held" is what enables the control box, which was disabled while
  // the target was "Off".
  EXPECT_TRUE(g.ComboBoxGyroControl->isEnabled());
  g.ComboBoxGyroControl->setCurrentText("Right Stick Click");
  EXPECT_EQ(g.LabelGyroUnit->text(), "px per \u00B0");
  g.SpinBoxGyroSensitivity->setValue(35);
  QTest::mouseClick(g.CheckBoxGyroInvertY, Qt::LeftButton);
  g.ComboBoxGyroTurn->setCurrentIndex(1);
  QTest::mouseClick(g.CheckBoxTrackpad, Qt::LeftButton);
  g.SpinBoxTrackpadSensitivity->setValue(1.5);

  // Starts from the default settings and changes only what the test touched, so the comparison
  // also fails when a control writes to a field that is not its own, such as StickPercent.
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
  // The box now shows the stick's own default of 1, not the 35 typed for the pointer: one box
  // serves two stored values and the target decides which.
  EXPECT_DOUBLE_EQ(g.SpinBoxGyroSensitivity->value(), 1.0);
  g.SpinBoxGyroSensitivity->setValue(2.5);
  EXPECT_FLOAT_EQ(motion.Settings().StickPercent, 2.5f);
  g.ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  EXPECT_DOUBLE_EQ(g.SpinBoxGyroSensitivity->value(), 35.0);
  // Going back to the pointer must not write 35 over the stick's 2.5 while the box is filled
  // again.
  EXPECT_FLOAT_EQ(motion.Settings().StickPercent, 2.5f);
}

// A file that cannot be opened gives an empty text. A check that something is contained then
// fails, but a check that something is absent would pass, so the latter needs one of the former
// beside it.
QString FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the window shows is what the file stores, in the same units, and shows again when loaded:
// the boxes' ranges and decimal places are the file's own.
TEST(MotionGroupTest, WindowValuesRoundTripThroughTheFileInTheirOwnUnits) {
  // Each row lists both stored sensitivities: the one the target uses carries the value set, the
  // other stays at its default, 20 for the pointer and 1 for the sticks. The row with 0 shows that
  // zero is stored as a value and not taken as unset.
  const struct {
    const char* Target;
    double Sensitivity, Trackpad;
    const char* Attributes;  // as the file must hold them
  } cases[] = {
      {"Mouse pointer", 35.5, 1.75, R"(pointerSensitivity="35.5" stickPercent="1")"},
      {"Xbox right stick", 2.35, 0.5, R"(pointerSensitivity="20" stickPercent="2.35")"},
      {"Joystick Rx and Ry axes", 0.07, 100, R"(pointerSensitivity="20" stickPercent="0.07")"},
      {"Mouse pointer", 0, 0, R"(pointerSensitivity="0" stickPercent="1")"},
      {"DualShock 4 right stick", 100, 2, R"(pointerSensitivity="20" stickPercent="100")"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attributes);
    const QString path = dir.filePath("Settings.xml");
    {
      // This window is gone before the second one loads the file, so what the second shows can
      // only have come from the file.
      TWindowFixture f;
      TMotionGroup& g = f.Window.GamePadPage().Motion();
      g.ComboBoxGyroTarget->setCurrentText(c.Target);
      g.SpinBoxGyroSensitivity->setValue(c.Sensitivity);
      g.CheckBoxTrackpad->setChecked(true);
      g.SpinBoxTrackpadSensitivity->setValue(c.Trackpad);
      // The fake dialogs answer the next file question with this path, so a click on the button
      // runs the whole save without a real dialog.
      f.Dialogs.NextFile = path;
      QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);
      ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
    }
    const QString text = FileText(path);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Attributes))) << text.toStdString();
    // arg() writes a double in its short form, without trailing zeros, so 1.75, 100 and 0 are
    // expected in the file as just that.
    EXPECT_TRUE(text.contains(QStringLiteral("<Trackpad enabled=\"true\" sensitivity=\"%1\"").arg(c.Trackpad)))
        << text.toStdString();

    TWindowFixture f;
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
    ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
    TMotionGroup& g = f.Window.GamePadPage().Motion();
    EXPECT_EQ(g.ComboBoxGyroTarget->currentText(), c.Target);
    // The values differ from the defaults of a new window, so a load that did nothing would show
    // up here.
    EXPECT_DOUBLE_EQ(g.SpinBoxGyroSensitivity->value(), c.Sensitivity);
    EXPECT_DOUBLE_EQ(g.SpinBoxTrackpadSensitivity->value(), c.Trackpad);
  }
}

// A file from before stickPercent holds the fraction of full deflection; the window shows percent.
TEST(MotionGroupTest, AnOlderFilesStickFractionShowsInPercent) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.xml");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The two literals join into one document, with only the old attribute and no stickPercent
  // beside it.
  file.write(R"(<Setting os="Windows"><WiiUGamePad><Motion><Gyro target="vjoy-x-y" stickSensitivity="0.025"/>)"
             R"(</Motion></WiiUGamePad></Setting>)");
  // Closing writes out the buffered text; the window opens the same path by itself and needs it
  // complete.
  file.close();
  TWindowFixture f;
  f.Dialogs.NextFile = path;
  QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
  ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  EXPECT_EQ(f.Window.GamePadPage().Motion().LabelGyroUnit->text(), "% per \u00B0/s");
  // The fraction is multiplied by 100: 0.025 becomes 2.5 percent.
  EXPECT_DOUBLE_EQ(f.Window.GamePadPage().Motion().SpinBoxGyroSensitivity->value(), 2.5);
  // Saved again, it holds what the window shows.
  const QString again = dir.filePath("Again.xml");
  f.Dialogs.NextFile = again;
  QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);
  // Saving goes to a second path, so the text read is what this window wrote and not the older
  // input. This check also proves the file could be read, which the next one, on the absence of
  // the old attribute, relies on.
  EXPECT_TRUE(FileText(again).contains(QStringLiteral("stickPercent=\"2.5\""))) << FileText(again).toStdString();
  EXPECT_FALSE(FileText(again).contains(QStringLiteral("stickSensitivity")));
}

TEST(MotionGroupTest, ALoadedFileShowsInTheGroupAndASavedOneKeepsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.xml");
  {
    TWindowFixture f;
    f.Window.GamePadPage().Motion().ComboBoxGyroTarget->setCurrentText("DualShock 4 right stick");
    f.Window.GamePadPage().Motion().ComboBoxGyroActivation->setCurrentText("Toggled by");
    f.Window.GamePadPage().Motion().CheckBoxTrackpad->setChecked(true);
    f.Dialogs.NextFile = path;
    QTest::mouseClick(f.Window.SettingsPage().SaveButton(), Qt::LeftButton);
    ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  }
  TWindowFixture f;
  f.Dialogs.NextFile = path;
  QTest::mouseClick(f.Window.SettingsPage().LoadButton(), Qt::LeftButton);
  ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  TMotionGroup& g = f.Window.GamePadPage().Motion();
  EXPECT_EQ(g.ComboBoxGyroTarget->currentText(), "DualShock 4 right stick");
  EXPECT_EQ(g.ComboBoxGyroActivation->currentText(), "Toggled by");
  EXPECT_TRUE(g.CheckBoxTrackpad->isChecked());
  // Loading has to set more than the check mark: the sensitivity box depends on it and must be
  // enabled as after a click.
  EXPECT_TRUE(g.SpinBoxTrackpadSensitivity->isEnabled());
  // The model is checked next to the widgets, because a load that filled in only the boxes would
  // look right and steer nothing.
  EXPECT_EQ(f.Window.Core->Motion().Settings().GyroTarget, TGyroTarget::DualShockRightStick);
}

TEST(MotionGroupTest, TheLiveTurnRateComesFromTheGamePadsMessages) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  w.GamePadPage().Motion().ComboBoxGyroTarget->setCurrentText("Mouse pointer");
  // With a target chosen the label shows a rate of zero before any message has come; "off" is kept
  // for the case without a target.
  EXPECT_EQ(w.GamePadPage().Motion().LabelGyroRate->text(), "Rate: 0, 0 \u00B0/s");
  // Turning right at 90 and tilting down at 45 degrees a second.
  ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":0,"gyroX":-0.125,"gyroY":-0.25}})");
  // A rate in the message is multiplied by -360 to give degrees a second: gyroY -0.25 becomes 90
  // and gyroX -0.125 becomes 45. The label names the turn from gyroY first and the tilt from gyroX
  // second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.GamePadPage().Motion().LabelGyroRate->text() == "Rate: 90, 45 \u00B0/s"; }, 5000))
      << w.GamePadPage().Motion().LabelGyroRate->text().toStdString();
  w.GamePadPage().Motion().ComboBoxGyroTarget->setCurrentText("Off");
  // Read without running the event loop, so changing the target has to rewrite the label itself
  // and not leave it to the next message.
  EXPECT_EQ(w.GamePadPage().Motion().LabelGyroRate->text(), "Rate: off");
}

}  // namespace
}  // namespace kestrova
