// A greyed-out control says why in its tooltip, and shows its own tooltip again once enabled.

#include "ui/greyed_reason.h"

#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "window_fixture.h"

namespace kestrova {
namespace {

// One rule that greys controls. Set is called three times per case, with false, true and false
// again, so it must reach the asked state from either one. Why has to be missing from the
// controls' own tooltips, or finding it while they are greyed would prove nothing.
struct TGreyCase {
  const char* What;
  const char* Why;  // a part of the tooltip while greyed
  // Borrowed from the window, which has to outlive the case.
  std::vector<QWidget*> Widgets;
  std::function<void(bool greyed)> Set;
};

// The cases share one window and run in order, so each starts from what the one before left.
// "server stopped" passes the flag on inverted, so its last Set(false) leaves the server running
// for the cases after it.
TEST(GreyedReasonTest, EveryGreyedChoiceOfTheWindowSaysWhy) {
  TUserFolder user;
  TWindowOptions window;
  window.TrayAvailable = true;
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs, window);
  TMotionGroup& motion = w.GamePadPage().Motion();
  TScreenMappingEditor& regions = w.GamePadPage().ScreenMapping();
  // The ASSERT in here returns from the lambda and not from the test, so after a failed start the
  // case goes on and its own checks report too.
  const auto server = [&](bool running) {
    if (running) {
      w.SettingsPage().SetClientType(TClientType::Homebrew);
      w.SettingsPage().SetPort(QString::number(UnassignedPort()));
      w.SettingsPage().ButtonStartClick();
      ASSERT_TRUE(w.Core->ServerRunning(TClientType::Homebrew)) << dialogs.Errors.join(';').toStdString();
    } else {
      w.SettingsPage().ButtonStopClick();
    }
    // The test runs no event loop of its own between the change and the checks, so the window's
    // idle step is called by hand.
    w.ApplicationIdle();
  };
  const TGreyCase cases[] = {
      {"server running", "The server is running",
       {w.SettingsPage().StartButton(), w.SettingsPage().ClientTypeBox(), w.SettingsPage().PortField(), w.SettingsPage().DeadZoneBox()},
       server},
      {"server stopped", "The server is not running", {w.SettingsPage().StopButton()}, [&](bool greyed) { server(!greyed); }},
      {"any console accepted", "Any console on the local network is accepted",
       {w.SettingsPage().PairButton(), w.SettingsPage().PairingLabel()},
       [&](bool greyed) { w.SettingsPage().AnyConsoleBox()->setChecked(greyed); }},
      {"no console", "No console is paired or approved", {w.SettingsPage().RemoveConsoleButton()},
       [&](bool greyed) {
         // Removing entry 0 until the list is empty works for any number of consoles, whatever
         // earlier steps approved.
         if (greyed)
           while (!w.Core->Consoles().empty()) w.Core->RemoveConsole(0);
         else
           w.Core->ApproveSender("192.0.2.7");
         // The consoles were changed through Core and not through the page, so the page has to be
         // told to show them again.
         w.SettingsPage().RefreshConsoles();
       }},
      {"gyro off", "The gyro is off",
       {motion.ComboBoxGyroTurn, motion.ComboBoxGyroActivation, motion.SpinBoxGyroSensitivity,
        motion.CheckBoxGyroInvertX, motion.CheckBoxGyroInvertY, motion.LabelGyroRate, motion.ComboBoxGyroControl},
       [&](bool greyed) {
         // ComboBoxGyroControl is also greyed when the gyro is always active. "While held" rules
         // that reason out, so that the target alone decides in this case.
         motion.ComboBoxGyroActivation->setCurrentText("While held");
         motion.ComboBoxGyroTarget->setCurrentText(greyed ? "Off" : "Mouse pointer");
       }},
      {"gyro always active", "always active", {motion.ComboBoxGyroControl},
       [&](bool greyed) {
         // The gyro has to be on here, or "The gyro is off" would be the reason shown instead of
         // the one about activation.
         motion.ComboBoxGyroTarget->setCurrentText("Xbox right stick");
         motion.ComboBoxGyroActivation->setCurrentText(greyed ? "Always" : "Toggled by");
       }},
      {"no trackpad", "no trackpad", {motion.SpinBoxTrackpadSensitivity},
       [&](bool greyed) { motion.CheckBoxTrackpad->setChecked(!greyed); }},
      {"no region chosen", "No region is chosen", {regions.CaptionField},
       [&](bool greyed) {
         // This relies on the Set(false) before it, which added a region and made it the current
         // one.
         if (greyed)
           regions.RemoveRegion(regions.EditedEntry());
         else
           regions.ListBoxRectangle->setCurrentItem(regions.AddRegion(0, {}, {0, 0, 50, 50}, true)->Item);
       }},
  };
  for (const TGreyCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The own tooltips can be read only while the controls are enabled, so this state comes first.
    c.Set(false);
    std::vector<QString> own;
    for (QWidget* widget : c.Widgets) {
      ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
      own.push_back(widget->toolTip());
      EXPECT_FALSE(own.back().contains(c.Why)) << widget->objectName().toStdString();
    }
    c.Set(true);
    for (QWidget* widget : c.Widgets) {
      SCOPED_TRACE(widget->objectName().toStdString());
      EXPECT_FALSE(widget->isEnabled());
      EXPECT_TRUE(widget->toolTip().contains(c.Why)) << widget->toolTip().toStdString();
    }
    c.Set(false);
    for (size_t i = 0; i < c.Widgets.size(); ++i) {
      SCOPED_TRACE(c.Widgets[i]->objectName().toStdString());
      EXPECT_TRUE(c.Widgets[i]->isEnabled());
      // own was filled in the order of Widgets, so the same index means the same control.
      EXPECT_EQ(c.Widgets[i]->toolTip(), own[i]);
    }
  }
  // The sensitivity's own tooltip changes with the target while it is greyed; enabled, it shows the
  // new one.
  motion.ComboBoxGyroTarget->setCurrentText("Off");
  // Going through "Off" greys the spin box first. The tooltip it had before greying belongs to
  // another target, so bringing that one back would fail here.
  motion.ComboBoxGyroTarget->setCurrentText("Joystick X and Y axes");
  EXPECT_TRUE(motion.SpinBoxGyroSensitivity->toolTip().startsWith("Stick deflection"))
      << motion.SpinBoxGyroSensitivity->toolTip().toStdString();
}

TEST(GreyedReasonTest, TheTrayChoicesSayWhenThereIsNoTrayAndTheTrayMenuWhyPairingIsGreyed) {
  TUserFolder user;
  for (bool tray : {false, true}) {
    SCOPED_TRACE(tray);
    TWindowOptions window;
    window.TrayAvailable = tray;
    TFakeDialogs dialogs;
    // The tray setting goes in through the constructor, so each value needs a window of its own.
    TForm1 w(TWindowFixture::Options(false), &dialogs, window);
    for (QCheckBox* box : {w.SettingsPage().StartMinimisedBox(), w.SettingsPage().CloseToTrayBox()}) {
      SCOPED_TRACE(box->objectName().toStdString());
      EXPECT_EQ(box->isEnabled(), tray);
      EXPECT_EQ(box->toolTip().startsWith("This desktop has no system tray, so "), !tray) << box->toolTip().toStdString();
      EXPECT_TRUE(box->toolTip().contains("tray")) << box->toolTip().toStdString();
    }
    if (!tray) continue;
    QAction* pair = w.Tray()->PairAction();
    // A QMenu does not show the tooltips of its actions unless told to, so the reason would stay
    // unseen.
    EXPECT_TRUE(w.Tray()->Menu()->toolTipsVisible());
    // A QAction without a tooltip of its own returns its text, so this equality means that no
    // reason is set.
    EXPECT_EQ(pair->toolTip(), pair->text());
    w.SettingsPage().AnyConsoleBox()->setChecked(true);
    EXPECT_FALSE(pair->isEnabled());
    EXPECT_EQ(pair->toolTip(), "Any console on the local network is accepted, so none needs pairing.");
    w.SettingsPage().AnyConsoleBox()->setChecked(false);
    EXPECT_TRUE(pair->isEnabled());
    EXPECT_EQ(pair->toolTip(), pair->text());
  }
}

// A tooltip set while the widget is greyed is its own from then on; a second reason replaces the
// first.
TEST(GreyedReasonTest, OwnTooltipsSetWhileGreyedAndChangedReasonsAreKept) {
  QWidget widget;
  widget.setToolTip("own");
  ExplainWhenGreyed(&widget, "first reason");
  EXPECT_EQ(widget.toolTip(), "own");
  widget.setEnabled(false);
  EXPECT_EQ(widget.toolTip(), "first reason");
  widget.setToolTip("new own");
  EXPECT_EQ(widget.toolTip(), "first reason");
  // The reason on show is replaced, but it must not be taken for the own tooltip: that is still
  // "new own", as enabling then proves.
  ExplainWhenGreyed(&widget, "second reason");
  EXPECT_EQ(widget.toolTip(), "second reason");
  widget.setEnabled(true);
  EXPECT_EQ(widget.toolTip(), "new own");
  // Greyed with its parent, too.
  QWidget child(&widget);
  // The child is declared after its parent and so destroyed first, which takes it off the parent's
  // list before the parent deletes its children.
  ExplainWhenGreyed(&child, "the parent is greyed");
  widget.setEnabled(false);
  EXPECT_EQ(child.toolTip(), "the parent is greyed");
  widget.setEnabled(true);
  // An empty own tooltip has to come back as empty, with no reason left behind.
  EXPECT_EQ(child.toolTip(), "");
}

}  // namespace
}  // namespace kestrova
