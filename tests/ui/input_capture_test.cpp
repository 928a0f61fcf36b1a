/*
 * Puts the window into waiting for an input and checks which assignment code the next key, mouse
 * button or wheel step gives the waiting control. A click on a mapping button, or a direct call of
 * ButtonDownClick, starts the wait and its timer; the input or the time-out ends it. An input
 * taken this way must not also act on the widget it was sent to. The simulated keys carry no
 * native scan code, so their codes come from the Qt key and its modifiers. Loops over cases build
 * a new fixture each time, so no case sees what another assigned.
 */
#include "ui/input_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "window_fixture.h"

namespace kestrova {
namespace {

struct TCaptureFixture : TWindowFixture {
  TCaptureFixture() {
    Window.show();
    Window.SideMenu().List()->setCurrentRow(1);
    // The controls belong to the window's controllers, so these pointers are good for as long as
    // the fixture lives.
    A = Control(*Window.Controllers().GamePad, "A");
    B = Control(*Window.Controllers().GamePad, "B");
  }
  TMappingButton* Button(TGameControl* control) { return Window.ButtonOf(control); }
  TGameControl* A;
  TGameControl* B;
};

// A holds the code of the A key from the start, so the first case shows that the wait ends, while
// the others also show a changed code. Num Lock and Pause differ in a single bit, 0x01450000
// against 0x00450000. Qt has one Key_Minus for both minus keys, so the keypad modifier has to tell
// them apart.
TEST(InputCaptureTest, ClickWaitsAndAKeyPressAssignsTheKey) {
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    AssignmentCode Code;
    const char* Name;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 0x001E0000, "A"},
      {Qt::Key_Up, Qt::NoModifier, 0x01480000, "Up"},
      {Qt::Key_Escape, Qt::NoModifier, 0x00010000, "Esc"},  // no cancel key
      {Qt::Key_NumLock, Qt::NoModifier, 0x01450000, "Num Lock"},
      {Qt::Key_Pause, Qt::NoModifier, 0x00450000, "Pause"},
      {Qt::Key_Minus, Qt::KeypadModifier, 0x004A0000, "Num -"},
  };
  for (const auto& c : cases) {
    TCaptureFixture f;
    QTest::mouseClick(f.Button(f.A), Qt::LeftButton);
    EXPECT_EQ(f.Button(f.A)->text(), "[Waiting]");
    EXPECT_EQ(f.Window.WaitingControl(), f.A);
    EXPECT_TRUE(f.Window.WaitingTimer()->isActive());
    // The key goes to the window and not to the button, as the wait does not depend on where the
    // focus is.
    QTest::keyClick(&f.Window, c.Key, c.Modifiers);
    EXPECT_EQ(f.CodeOf(f.A), c.Code) << c.Name;
    EXPECT_EQ(f.Button(f.A)->text(), c.Name);
    EXPECT_EQ(f.Window.WaitingControl(), nullptr);
    EXPECT_FALSE(f.Window.WaitingTimer()->isActive());
    EXPECT_FALSE(f.Window.Capturing());
  }
}

TEST(InputCaptureTest, TheKeyIsConsumedAndDoesNotReachTheWindow) {
  TCaptureFixture f;
  f.Window.SideMenu().List()->setCurrentRow(0);
  f.Window.SettingsPage().DeadZoneBox()->setFocus();
  f.Window.SettingsPage().DeadZoneBox()->setValue(1);
  // End puts the cursor behind the 1, so a 5 that gets through makes 15, which the last check
  // counts on.
  QTest::keyClick(f.Window.SettingsPage().DeadZoneBox(), Qt::Key_End);
  // Called directly, because the settings page is in front and the mapping button is not there to
  // be clicked.
  f.Window.ButtonDownClick(f.Button(f.A));
  QTest::keyClick(f.Window.SettingsPage().DeadZoneBox(), Qt::Key_5);
  EXPECT_EQ(f.Window.SettingsPage().DeadZoneBox()->value(), 1);
  EXPECT_EQ(f.CodeOf(f.A), 0x00060000u);  // the 5 key
  // Outside a capture keys reach the window as usual.
  QTest::keyClick(f.Window.SettingsPage().DeadZoneBox(), Qt::Key_5);
  EXPECT_EQ(f.Window.SettingsPage().DeadZoneBox()->value(), 15);
}

TEST(InputCaptureTest, MouseButtonsAndWheelBecomeCodesAndAreConsumed) {
  struct TCase {
    const char* What;
    AssignmentCode Code;
  };
  // A press anywhere in the window: the Start button must not be clicked by it.
  const struct {
    Qt::MouseButton Button;
    AssignmentCode Code;
  } buttons[] = {{Qt::LeftButton, 0x02010000}, {Qt::RightButton, 0x02020000}, {Qt::MiddleButton, 0x02030000},
                 {Qt::BackButton, 0x02040000}, {Qt::ForwardButton, 0x02050000}};
  for (const auto& c : buttons) {
    TCaptureFixture f;
    f.Window.SideMenu().List()->setCurrentRow(0);
    // pressed is emitted on mouse down, so it would show a press that got through even before the
    // release.
    QSignalSpy pressed(f.Window.SettingsPage().StartButton(), &QPushButton::pressed);
    f.Window.ButtonDownClick(f.Button(f.A));
    QTest::mousePress(f.Window.SettingsPage().StartButton(), c.Button);
    EXPECT_EQ(f.CodeOf(f.A), c.Code);
    EXPECT_EQ(pressed.count(), 0);
    QTest::mouseRelease(f.Window.SettingsPage().StartButton(), c.Button);
  }
  const struct {
    // The angle delta, where 120 is one notch. A delta of zero on both axes is expected to give
    // the same code as -120 on the vertical one.
    QPoint Delta;
    AssignmentCode Code;
  } wheels[] = {{{0, 120}, 0x02060000}, {{0, -120}, 0x02070000}, {{0, 0}, 0x02070000},
                {{-120, 0}, 0x02080000}, {{120, 0}, 0x02090000}};
  for (const auto& c : wheels) {
    TCaptureFixture f;
    f.Window.ButtonDownClick(f.Button(f.A));
    QWheelEvent wheel(QPointF(5, 5), f.Window.mapToGlobal(QPointF(5, 5)), QPoint(), c.Delta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Window.SettingsPage().MouseSpeedSlider(), &wheel);
    EXPECT_EQ(f.CodeOf(f.A), c.Code) << c.Delta.x() << "," << c.Delta.y();
    // A slider takes wheel steps itself, so an unchanged 12 shows that the event was consumed.
    EXPECT_EQ(f.Window.SettingsPage().MouseSpeedSlider()->value(), 12);
  }
}

TEST(InputCaptureTest, TimeOutRestoresTheNameAndKeepsTheCode) {
  TCaptureFixture f;
  // Set before the click, so that the timer starts with the short interval.
  f.Window.WaitingTimer()->setInterval(50);
  QTest::mouseClick(f.Button(f.A), Qt::LeftButton);
  EXPECT_EQ(f.Button(f.A)->text(), "[Waiting]");
  // qWaitFor runs the event loop, without which the timer could not fire.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Window.WaitingControl() == nullptr; }, 2000));
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  EXPECT_EQ(f.CodeOf(f.A), 0x001E0000u);
  // Keys after the time-out are not captured.
  QTest::keyClick(&f.Window, Qt::Key_Z);
  EXPECT_EQ(f.CodeOf(f.A), 0x001E0000u);
}

TEST(InputCaptureTest, TheCaptureTimeOutIsFourSeconds) {
  TCaptureFixture f;
  EXPECT_EQ(f.Window.WaitingTimer()->interval(), 4000);
}

TEST(InputCaptureTest, ASecondButtonRestartsTheCaptureForIt) {
  TCaptureFixture f;
  f.Button(f.A)->click();
  // click() sends no mouse event. A simulated left press would be captured as the input for A,
  // with code 0x02010000, and would not start a wait for B.
  f.Button(f.B)->click();
  EXPECT_EQ(f.Button(f.A)->text(), "A");
  EXPECT_EQ(f.Button(f.B)->text(), "[Waiting]");
  QTest::keyClick(&f.Window, Qt::Key_Q);
  EXPECT_EQ(f.CodeOf(f.A), 0x001E0000u);
  EXPECT_EQ(f.CodeOf(f.B), 0x00100000u);
  EXPECT_EQ(f.Button(f.B)->text(), "Q");
}

TEST(InputCaptureTest, KeyEventCodeUsesTheQtKeyWithoutANativeScanCode) {
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(TInputCapture::KeyEventCode(a), 0x001E0000u);
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(TInputCapture::KeyEventCode(control), 0x001D0000u);
  // A key without a code gives 0 and not the code of some other key.
  QKeyEvent unknown(QEvent::KeyPress, Qt::Key_LaunchMail, Qt::NoModifier);
  EXPECT_EQ(TInputCapture::KeyEventCode(unknown), 0u);
}

}  // namespace
}  // namespace kestrova
