/*
 * Opens the real message boxes and checks their title, text, icon and parent. Such a call does not
 * return until the box is closed, so a TBoxAnswerer is created first and works from inside the
 * box's own event loop. The last test reaches the same boxes through a window that was given no
 * dialogs.
 */
#include "ui/user_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "window_fixture.h"

namespace kestrova {
namespace {

// Answers the next message box that opens: notes what it shows, then presses answer.
class TBoxAnswerer {
 public:
  explicit TBoxAnswerer(QMessageBox::StandardButton answer) {
    // The box runs its own event loop; the timer looks for it from inside that loop.
    QObject::connect(&Timer, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Until the box is up there is nothing to answer; the timer keeps running and looks again.
      if (!box || !box->isVisible()) return;
      // Stopped before the click, so that one object answers one box.
      Timer.stop();
      Seen = true;
      Title = box->windowTitle();
      Text = box->text();
      Icon = box->icon();
      Parent = box->parentWidget();
      QAbstractButton* button = box->button(answer);
      // If the box lacks the expected button it is still closed, so the test fails on a comparison
      // rather than hanging.
      if (button)
        button->click();
      else
        box->reject();
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, again and again until
    // stopped.
    Timer.start(0);
  }

  QTimer Timer;
  // Asserted before the other fields, which keep their empty defaults if no box was found.
  bool Seen = false;
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QWidget* Parent = nullptr;
};

TEST(UserDialogsTest, ErrorBoxIsTitledWithTheProgramName) {
  QWidget owner;
  owner.show();
  // The box must belong to the given window, and also work without one.
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
    TQtUserDialogs dialogs;
    TBoxAnswerer answerer(QMessageBox::Ok);
    dialogs.ShowError(parent, QStringLiteral("the file could not be written"));
    ASSERT_TRUE(answerer.Seen);
    EXPECT_EQ(answerer.Title, "Kestrova");
    EXPECT_EQ(answerer.Text, "the file could not be written");
    EXPECT_EQ(answerer.Icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.Parent, parent);
  }
}

TEST(UserDialogsTest, QuestionIsTitledWithTheProgramNameAndGivesTheAnswer) {
  const struct {
    QMessageBox::StandardButton Pressed;
    bool Answer;
  } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
  // Yes and No are both pressed, so a fixed answer could not pass.
  for (const auto& c : cases) {
    TQtUserDialogs dialogs;
    TBoxAnswerer answerer(c.Pressed);
    EXPECT_EQ(dialogs.AskYesNo(nullptr, QStringLiteral("Allow it?")), c.Answer);
    ASSERT_TRUE(answerer.Seen);
    EXPECT_EQ(answerer.Title, "Kestrova");
    EXPECT_EQ(answerer.Text, "Allow it?");
    EXPECT_EQ(answerer.Icon, QMessageBox::Question);
  }
}

TEST(UserDialogsTest, WindowWithItsOwnDialogsShowsErrorsTitledWithTheProgramName) {
  TUserFolder folder;
  TForm1 window(TWindowFixture::Options(false));  // no dialogs given: the standard boxes
  window.show();
  window.SettingsPage().SetPort(QStringLiteral("0"));
  TBoxAnswerer answerer(QMessageBox::Ok);
  // Blocks until the answerer has pressed Ok, so the fields can be read right afterwards.
  window.SettingsPage().ButtonStartClick();
  ASSERT_TRUE(answerer.Seen);
  EXPECT_EQ(answerer.Title, "Kestrova");
  // The fixed line, and why below it.
  EXPECT_EQ(answerer.Text, QString::fromLatin1(ServerStartFailedText) +
                               QStringLiteral("\n\nThe port \"0\" is not a whole number from 1 to 65535"));
  EXPECT_EQ(answerer.Icon, QMessageBox::Critical);
  EXPECT_EQ(answerer.Parent, &window);
  EXPECT_FALSE(window.Core->ServerRunning(TClientType::InternetBrowser));
}

}  // namespace
}  // namespace kestrova
