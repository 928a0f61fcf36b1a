/*
 * Drives the assignment popup of a real window: what it offers for a control, what its entries
 * carry and what choosing one does. A test right-clicks a control's button, which makes that
 * control the popup's target, then reads the menu or triggers an entry, and checks the control's
 * code and the button's caption. The window has one popup for its controls, so the tests hide it
 * before the next right click.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

QAction* Find(const QMenu* menu, const QString& text) { return MenuEntry(menu, text); }

struct TMenuFixture : TWindowFixture {
  TMenuFixture() {
    Window.show();
    Window.SideMenu().List()->setCurrentRow(1);
  }
  // Sends both press and release, as a real click does, straight to the button that stands for the
  // control.
  void RightClick(TGameControl* control) {
    TMappingButton* button = Window.ButtonOf(control);
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
  }
  // Triggers the entry by its text, inside the submenu if one is named. Both texts must exist, as
  // the entries found are used unchecked. trigger() does not close a menu the way a click does, so
  // the popup is hidden by hand.
  void Choose(const QString& text, const QString& submenu = {}) {
    QMenu* menu = Window.AssignmentPopup();
    if (!submenu.isEmpty()) menu = Find(menu, submenu)->menu();
    Find(menu, text)->trigger();
    Window.AssignmentPopup()->hide();
  }
};

TEST(AssignmentMenuTest, MouseOnlyForStickDirections) {
  TMenuFixture f;
  TGameControl* stick = f.Control(*f.Window.Controllers().GamePad, "RStickLeft");
  TGameControl* button = f.Control(*f.Window.Controllers().GamePad, "A");
  // The devices log here, so every device menu is offered; both codes are keys, which repeat.
  const QStringList devices = {"Detect", "ViGEm Xbox", "ViGEm DS4", "vJoy", "Layers", "Profiles", "Turbo", "-", "Clear"};
  f.RightClick(stick);
  EXPECT_TRUE(f.Window.AssignmentPopup()->isVisible());
  // The lists are compared whole, so order counts too: the stick direction gets Mouse in front of
  // what the button gets.
  EXPECT_EQ(VisibleTexts(f.Window.AssignmentPopup()), QStringList{"Mouse"} + devices);
  EXPECT_EQ(VisibleTexts(Find(f.Window.AssignmentPopup(), "Mouse")->menu()),
            QStringList({"Mouse X-", "Mouse X+", "Mouse Y-", "Mouse Y+"}));
  f.Window.AssignmentPopup()->hide();
  f.RightClick(button);
  EXPECT_EQ(VisibleTexts(f.Window.AssignmentPopup()), devices);
  EXPECT_EQ(f.Window.PopupButton(), f.Window.ButtonOf(button));
  f.Window.AssignmentPopup()->hide();
}

TEST(AssignmentMenuTest, ItemsCarryAssignmentNames) {
  TMenuFixture f;
  // No right click is needed here: the submenus are filled when the window is built.
  const QMenu* xbox = Find(f.Window.AssignmentPopup(), "ViGEm Xbox")->menu();
  ASSERT_EQ(xbox->actions().size(), 25);
  EXPECT_EQ(xbox->actions().first()->text(), "DPad Up");
  EXPECT_EQ(xbox->actions().last()->text(), "R Stick Y-");
  EXPECT_EQ(Find(f.Window.AssignmentPopup(), "ViGEm DS4")->menu()->actions().size(), 26);
  const QMenu* vjoy = Find(f.Window.AssignmentPopup(), "vJoy")->menu();
  EXPECT_NE(Find(vjoy, "Button 1"), nullptr);
  // Each entry's data is its code, and the name made from that code must be the entry's text;
  // otherwise a button would show another caption than the entry chosen.
  for (QAction* action : xbox->actions())
    EXPECT_EQ(action->text().toStdString(), AssignmentName(action->data().toUInt()));
}

TEST(AssignmentMenuTest, ChoosingAnItemSetsTheCode) {
  TMenuFixture f;
  TGameControl* stick = f.Control(*f.Window.Controllers().GamePad, "LStickUp");
  f.RightClick(stick);
  f.Choose("Mouse X+", "Mouse");
  EXPECT_EQ(f.CodeOf(stick), 1u);
  EXPECT_EQ(f.Window.ButtonOf(stick)->text(), "Mouse X+");
  f.RightClick(stick);
  // A second choice replaces the first: the code goes from 1 to 0x2001, and the caption follows.
  f.Choose("Button A", "ViGEm Xbox");
  EXPECT_EQ(f.CodeOf(stick), 0x2001u);
  EXPECT_EQ(f.Window.ButtonOf(stick)->text(), "Button A");
}

// A device that is not there stays in the menu, greyed, with why in its text and what to do in
// its tip.
TEST(AssignmentMenuTest, AMissingDeviceIsGreyedWithWhy) {
  TMenuFixture f;
  TForm1& w = f.Window;
  // The core's model as it is without a joystick (tests/mapping build that from the devices).
  TAssignmentMenu menu = w.Core->AssignmentMenu();
  bool replaced = false;
  for (TMenuItem& item : menu.Items) {
    if (item.Role != TMenuRole::Submenu || item.Text != "vJoy") continue;
    item = {"vJoy: not installed", 0, TMenuRole::Unavailable, {}, false,
            "Install vJoy from https://sourceforge.net/projects/vjoystick/"};
    replaced = true;
  }
  // Without this check a renamed submenu would leave the menu as it was, and the failures below
  // would not tell why.
  ASSERT_TRUE(replaced);
  w.BuildAssignmentMenu(menu);
  f.RightClick(f.Control(*w.Controllers().GamePad, "A"));
  EXPECT_EQ(VisibleTexts(w.AssignmentPopup()),
            QStringList({"Detect", "ViGEm Xbox", "ViGEm DS4", "vJoy: not installed", "Layers", "Profiles", "Turbo", "-",
                         "Clear"}));
  const QAction* vjoy = Find(w.AssignmentPopup(), "vJoy: not installed");
  ASSERT_NE(vjoy, nullptr);
  EXPECT_FALSE(vjoy->isEnabled());
  EXPECT_EQ(vjoy->toolTip(), "Install vJoy from https://sourceforge.net/projects/vjoystick/");
  // Qt shows the tips of menu entries only when the menu has this switched on, so the tip's text
  // alone is not enough.
  EXPECT_TRUE(w.AssignmentPopup()->toolTipsVisible());
  w.AssignmentPopup()->hide();
}

TEST(AssignmentMenuTest, ClearEmptiesTheCaptionAndDetectWaits) {
  TMenuFixture f;
  TGameControl* a = f.Control(*f.Window.Controllers().GamePad, "A");
  f.RightClick(a);
  f.Choose("Clear");
  EXPECT_EQ(f.CodeOf(a), 0u);
  EXPECT_EQ(f.Window.ButtonOf(a)->text(), "");
  f.RightClick(a);
  f.Choose("Detect");
  EXPECT_EQ(f.Window.ButtonOf(a)->text(), "[Waiting]");
  EXPECT_EQ(f.Window.WaitingControl(), a);
  // The key goes to the window, not to the button, and ends the waiting that Detect began.
  QTest::keyClick(&f.Window, Qt::Key_S);
  EXPECT_EQ(f.Window.ButtonOf(a)->text(), "S");
}

}  // namespace
}  // namespace kestrova
