/*
 * Drives the main window the way a user and a console do, and checks what its widgets and its core
 * then hold. Most tests build a TWindowFixture, look a control up by name, and go from control to
 * button with ButtonOf or from button to control with Control(). Console input enters as JSON text
 * pushed on ThreadedStringQueue; it is handled away from the window's thread, so those tests run
 * the event loop until the widgets follow. Checks that depend on geometry or painting need the
 * page shown first.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <algorithm>

#include "intake/circular_buffer.h"
#include "system/error_report.h"
#include "mapping/startup_bindings.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

// Mapping buttons of a page in the order of the table: group by group, column by column.
std::vector<TMappingButton*> ButtonsOf(QWidget* page) {
  // findChildren walks the object tree depth first, so the order is that of the child objects and
  // not of their places on screen. The checks on the last button of a page rest on this order. The
  // list is copied to a vector because std::erase_if works on that.
  auto buttons = page->findChildren<TMappingButton*>();
  std::vector<TMappingButton*> list(buttons.begin(), buttons.end());
  // Region buttons live in the screen mapping editor and are not part of the tables.
  std::erase_if(list, [](TMappingButton* b) { return b->Control() && b->Control()->Kind == RegionKind; });
  return list;
}

// Finds a caption by position alone: a sibling label with the same top edge, ending less than 20
// pixels before the button. QRect::right() is the last pixel inside, so a label at x 10 with width
// 50 ends at 59; a button at 65 is 6 away and matches, one at 80 is 21 away and does not. Without
// a match the text is empty, which the callers treat as a failure.
QString CaptionLeftOf(TMappingButton* button) {
  for (QLabel* label : button->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->geometry().top() == button->geometry().top() && label->geometry().right() < button->geometry().left() &&
        button->geometry().left() - label->geometry().right() < 20)
      return label->text();
  return {};
}

TEST(MainWindowTest, CaptionSizeAndSideMenu) {
  TWindowFixture f;
  EXPECT_EQ(f.Window.windowTitle(), "Kestrova");
  EXPECT_EQ(f.Window.size(), QSize(1150, 566));
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  EXPECT_EQ(f.Window.minimumSize(), f.Window.maximumSize());
  QListWidget* menu = f.Window.SideMenu().List();
  const QStringList expected = {"Settings", "Wii U GamePad", "Wii Remote", "Wii U Pro Controller",
                                "GameCube Controller"};
  // Asserted, not just expected, because the loop uses the menu's row to index the expected names.
  ASSERT_EQ(menu->count(), expected.size());
  for (int i = 0; i < menu->count(); ++i) {
    EXPECT_EQ(menu->item(i)->text(), expected[i]);
    EXPECT_FALSE(menu->item(i)->icon().isNull()) << i;
  }
  EXPECT_EQ(menu->currentRow(), 0);
  EXPECT_EQ(f.Window.CurrentPage(), &f.Window.SettingsPage());
}

TEST(MainWindowTest, SideMenuSwitchesPages) {
  TWindowFixture f;
  QListWidget* menu = f.Window.SideMenu().List();
  const QWidget* pages[] = {&f.Window.SettingsPage(), &f.Window.GamePadPage(),
                            &f.Window.WiiRemotePages(),
                            &f.Window.ProControllerPages(),
                            &f.Window.GameCubePages()};
  // The order starts away from row 0, which is current at the start, and names no row twice, so
  // each click has to change the page. visualItemRect gives viewport coordinates, hence the click
  // goes to the viewport and not to the list itself.
  for (int i : {3, 1, 4, 2, 0}) {
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(menu->item(i)).center());
    EXPECT_EQ(f.Window.CurrentPage(), pages[i]) << i;
  }
}

TEST(MainWindowTest, MappingButtonsPerPageWithCaptionsAndControls) {
  TWindowFixture f;
  // CaptionLeftOf compares geometry, so the pages are shown before any caption is looked for.
  ShowEveryPage(f.Window);
  TControllerSet& set = f.Window.Controllers();
  struct TCase {
    QWidget* Page;
    const TController* Controller;  // the controller of the first group
    size_t Buttons;
    const char* FirstCaption;
    const char* FirstControl;
    const char* LastCaption;
    const char* LastControl;
  };
  // Tabs other than the first are sampled too, so a page wired to the controller of another tab
  // fails on its last button. The sum 11 + 6 + 23 is the 40 that the third remote's row states
  // outright.
  const TCase cases[] = {
      {&f.Window.GamePadPage(), set.GamePad.get(), 26, "L", "L", "TV", "TV"},
      {f.Window.WiiRemotePages().Tabs()->widget(0), set.Remotes[0]->Classic.get(), 11 + 6 + 23, "Down", "Down",
       "Right Stick Left", "RStickLeft"},
      {f.Window.WiiRemotePages().Tabs()->widget(2), set.Remotes[2]->Classic.get(), 40, "Down", "Down",
       "Right Stick Left", "RStickLeft"},
      {f.Window.ProControllerPages().Tabs()->widget(0), set.ProControllers[0].get(), 25, "Down", "Down",
       "Right Stick Click", "RStickClick"},
      {f.Window.GameCubePages().Tabs()->widget(3), set.GameCubes[3].get(), 20, "Down", "Down",
       "Ctrl Stick Left", "CStickLeft"},
  };
  for (const TCase& c : cases) {
    auto buttons = ButtonsOf(c.Page);
    // A wrong count ends the test here, which also keeps buttons.back() below from being called on
    // an empty list.
    ASSERT_EQ(buttons.size(), c.Buttons) << c.FirstCaption;
    // Every button is bound to a control of the right controller and shows its code's name.
    for (TMappingButton* b : buttons) {
      // The lines after this one look things up by the control, so a button without one must stop
      // the test.
      ASSERT_NE(b->Control(), nullptr);
      // Checks the way back: the window's lookup from control to button has to end at the very
      // button that names the control.
      EXPECT_EQ(f.Window.ButtonOf(b->Control()), b);
      EXPECT_EQ(b->text().toStdString(), AssignmentName(f.CodeOf(b->Control())));
      EXPECT_FALSE(CaptionLeftOf(b).isEmpty()) << b->objectName().toStdString();
    }
    EXPECT_EQ(CaptionLeftOf(buttons.back()), c.LastCaption);
    // The pointer is compared, not the name, since controllers of the same kind have controls with
    // equal names.
    EXPECT_EQ(buttons.back()->Control(), f.Control(*c.Controller, c.LastControl));
  }
  // Each of the 209 mapped controls has exactly one button.
  EXPECT_EQ(f.Window.MappingButtonCount(), MappedControls(set).size());
}

TEST(MainWindowTest, RowsMapToTheirControls) {
  TWindowFixture f;
  ShowEveryPage(f.Window);
  TControllerSet& set = f.Window.Controllers();
  struct TCase {
    QWidget* Page;
    const char* Caption;
    TGameControl* Control;
  };
  // Captions and control names differ in places, such as "-" for Minus, so each row ties the
  // visible text to the control object behind it. The comparison is exact, including case: "y" is
  // the caption of the control named Y.
  const TCase cases[] = {
      {&f.Window.GamePadPage(), "-", f.Control(*set.GamePad, "Minus")},
      {&f.Window.GamePadPage(), "Right Stick Click", f.Control(*set.GamePad, "RStickClick")},
      {f.Window.WiiRemotePages().Tabs()->widget(1), "Stick Left", f.Control(*set.Remotes[1]->Nunchuk, "StickLeft")},
      {f.Window.WiiRemotePages().Tabs()->widget(0), "y", f.Control(*set.Remotes[0]->Classic, "Y")},
      {f.Window.WiiRemotePages().Tabs()->widget(0), "1", f.Control(*set.Remotes[0], "1")},
      // The GameCube sticks are named crosswise, as the settings file names them.
      {f.Window.GameCubePages().Tabs()->widget(0), "C-Stick Up", f.Control(*set.GameCubes[0], "CtrlStickUp")},
      {f.Window.GameCubePages().Tabs()->widget(0), "Ctrl Stick Up", f.Control(*set.GameCubes[0], "CStickUp")},
      {f.Window.GameCubePages().Tabs()->widget(1), "Start/Pause", f.Control(*set.GameCubes[1], "Start")},
  };
  for (const TCase& c : cases) {
    TMappingButton* found = nullptr;
    // The first button with the caption is kept and later ones with the same caption are passed
    // over, so the order given by ButtonsOf decides between duplicates.
    for (TMappingButton* b : ButtonsOf(c.Page))
      if (CaptionLeftOf(b) == c.Caption) found = found ? found : b;
    ASSERT_NE(found, nullptr) << c.Caption;
    EXPECT_EQ(found->Control(), c.Control) << c.Caption;
  }
}

TEST(MainWindowTest, StartUpCodesOnFirstControllersOnly) {
  TWindowFixture f;
  TControllerSet& set = f.Window.Controllers();
  EXPECT_EQ(f.Window.ButtonOf(f.Control(*set.GamePad, "A"))->text(), "A");
  // The code and the button's text are checked as a pair: code 4 has to read "Mouse Y-" on the
  // button.
  EXPECT_EQ(f.CodeOf(f.Control(*set.GamePad, "LStickUp")), 4u);
  EXPECT_EQ(f.Window.ButtonOf(f.Control(*set.GamePad, "LStickUp"))->text(), "Mouse Y-");
  // 0x001E0000 is 1966080 in decimal, the form in which the output log test further down looks for
  // it.
  EXPECT_EQ(f.CodeOf(f.Control(*set.Remotes[0], "A")), 0x001E0000u);
  // A controller beyond the first starts with code 0, and code 0 shows as an empty button rather
  // than as a name or a number.
  EXPECT_EQ(f.CodeOf(f.Control(*set.Remotes[2], "A")), 0u);
  EXPECT_EQ(f.Window.ButtonOf(f.Control(*set.Remotes[2], "A"))->text(), "");
  EXPECT_EQ(f.Window.WiiRemotePages().Tabs()->tabText(2), "Wii Remote #3");
  EXPECT_EQ(f.Window.GameCubePages().Tabs()->tabText(3), "GameCube Controller #4");
  EXPECT_EQ(f.Window.ProControllerPages().Tabs()->tabText(0), "Wii U Pro Controller #1");
  // Indexes count from 0 while the tab captions and object names count from 1, so widget 2 is
  // number 3.
  EXPECT_EQ(f.Window.WiiRemotePages().Tabs()->widget(2)->objectName(), "TabItemWiiRemote3");
  // A control may exist without a place on the pages; the lookup then gives null, so callers of
  // ButtonOf have to allow for it.
  EXPECT_EQ(f.Window.ButtonOf(f.Control(*set.GamePad, "SYNC")), nullptr);
}

TEST(MainWindowTest, SettingsPageInitialValues) {
  TWindowFixture f;
  TForm1& w = f.Window;
  EXPECT_EQ(w.SettingsPage().StartButton()->text(), "Start");
  EXPECT_TRUE(w.SettingsPage().StartButton()->isEnabled());
  EXPECT_EQ(w.SettingsPage().StopButton()->text(), "Stop");
  EXPECT_FALSE(w.SettingsPage().StopButton()->isEnabled());
  EXPECT_EQ(w.SettingsPage().ClientTypeBox()->count(), 2);
  EXPECT_EQ(w.SettingsPage().ClientTypeBox()->itemText(0), "Internet Browser");
  EXPECT_EQ(w.SettingsPage().ClientTypeBox()->itemText(1), "Homebrew");
  EXPECT_EQ(w.SettingsPage().ClientTypeBox()->currentIndex(), 0);
  EXPECT_EQ(w.SettingsPage().PortText(), "80");
  EXPECT_EQ(w.SettingsPage().AddressCaption(), "URL to use in the Wii U Internet Browser:");
  EXPECT_TRUE(w.SettingsPage().AddressList()->isReadOnly());
  EXPECT_EQ(w.SettingsPage().RequestMeanTime(), "0.00");
  EXPECT_EQ(w.SettingsPage().MouseSpeedSlider()->minimum(), 5);
  EXPECT_EQ(w.SettingsPage().MouseSpeedSlider()->maximum(), 20);
  EXPECT_EQ(w.SettingsPage().MouseSpeedSlider()->value(), 12);
  EXPECT_EQ(w.Core->MouseSpeed(), 12);
  // Moving the slider is enough: the core has the new speed when setValue returns, with no apply
  // step and no turn of the event loop.
  w.SettingsPage().MouseSpeedSlider()->setValue(20);
  EXPECT_EQ(w.Core->MouseSpeed(), 20);
  EXPECT_EQ(w.SettingsPage().DeadZoneBox()->value(), 10);
  EXPECT_EQ(w.SettingsPage().Version(), "Version 0.13.0");
  EXPECT_EQ(w.SettingsPage().Lamp()->Colour(), QColor(0xC0, 0xC0, 0xC0));
  QStringList groups;
  // Titles are gathered in child order and compared as a list, so a group that is added, renamed
  // or created in another order fails here.
  for (QGroupBox* g : w.SettingsPage().findChildren<QGroupBox*>()) groups << g->title();
  EXPECT_EQ(groups, QStringList({"Server", "File", "Debug Info", "Configuration", "Pointer", "Start and Close", "Consoles",
                                 "Outputs", "Messages"}));
}

// One line per output, and the devices that log here are all ready; nothing told yet.
TEST(MainWindowTest, OutputsTellWhatEachOutputCanDo) {
  TWindowFixture f;
  TForm1& w = f.Window;
  // The loop indexes the lines by number, so a wrong count must end the test first.
  ASSERT_EQ(w.SettingsPage().OutputLines().size(), 3u);
  const QStringList names = {"Keyboard and mouse", "Virtual pads (Xbox 360, DualShock 4)", "Joystick"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QString text = w.SettingsPage().OutputLines()[i]->text();
    EXPECT_TRUE(text.contains("<b>" + names[i] + "</b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("ready (written to the log)")) << text.toStdString();
    EXPECT_TRUE(w.SettingsPage().OutputLines()[i]->property("ready").toBool());
  }
  EXPECT_EQ(w.SettingsPage().StatusText(), "Nothing to report.");
  // The text on the status line is only a placeholder; it must not count as a message in the list.
  EXPECT_EQ(w.SettingsPage().MessageList()->count(), 0);
}

// What the program reports while the window is open reaches the window: the newest on the status
// line, the ones before it in the list, from any thread.
TEST(MainWindowTest, WarningsReachTheStatusLineAndTheList) {
  TWindowFixture f;
  TForm1& w = f.Window;
  const std::string refused = "Windows refused the input to a program running as administrator (window test)";
  std::thread reporter([&] { ErrorReporter.Report(refused); });
  // Joining first means the report is complete before the events are processed, so one call to
  // processEvents is enough to bring it to the window.
  reporter.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.SettingsPage().StatusText().endsWith(QString::fromStdString(refused))) << w.SettingsPage().StatusText().toStdString();
  // The status line puts the time and two spaces before the message, which is why the texts are
  // compared with endsWith and not as a whole.
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d  ").match(w.SettingsPage().StatusText()).hasMatch());

  // A device that could not be made, as the core tells it.
  w.WarningStream << "kestrova: warning: the virtual joystick could not be created" << std::endl;
  QCoreApplication::processEvents();
  // The prefix "kestrova: warning: " is gone and the first letter is a capital: "the virtual
  // joystick" has become "The virtual joystick".
  EXPECT_TRUE(w.SettingsPage().StatusText().endsWith("The virtual joystick could not be created"));
  // Two messages have come but the list holds one, since the newest stands on the status line and
  // moves to the list only when the next one arrives.
  ASSERT_EQ(w.SettingsPage().MessageList()->count(), 1);
  EXPECT_TRUE(w.SettingsPage().MessageList()->item(0)->text().endsWith(QString::fromStdString(refused)));

  // A port problem: the reason goes to the list as well as the error box.
  QTcpServer holder;
  // Port 0 lets the system choose a free port. The holder keeps it open, so the window's own
  // attempt to listen on that number has to fail.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  w.SettingsPage().SetPort(QString::number(holder.serverPort()));
  w.SettingsPage().ButtonStartClick();
  QCoreApplication::processEvents();
  // The fake dialogs record the error box instead of opening it, so the test is not held up by a
  // modal window.
  EXPECT_EQ(f.Dialogs.Errors.size(), 1);
  EXPECT_TRUE(w.SettingsPage().StatusText().contains("The server could not be started: ")) << w.SettingsPage().StatusText().toStdString();
  EXPECT_EQ(w.SettingsPage().MessageList()->count(), 2);
}

TEST(MainWindowTest, PointerCurveAndSmoothingStartFromTheOptionsAndActAtOnce) {
  {
    // The block ends the first window before the second one is built, so the values seen below
    // come from the second window's options and not from changes made here.
    TWindowFixture f;
    TForm1& w = f.Window;
    w.show();
    EXPECT_EQ(w.SettingsPage().PointerCurveBox()->currentText(), "Linear");
    EXPECT_TRUE(w.SettingsPage().SmoothingBox()->isChecked());
    EXPECT_EQ(w.Core->PointerCurve(), TPointerCurve::Linear);
    EXPECT_TRUE(w.Core->PointerSmoothing());
    // Index 2 is Cubic. The core is asked right after the change, without running the event loop,
    // so the box has to act on it directly.
    w.SettingsPage().PointerCurveBox()->setCurrentIndex(2);
    EXPECT_EQ(w.Core->PointerCurve(), TPointerCurve::Cubic);
    QTest::mouseClick(w.SettingsPage().SmoothingBox(), Qt::LeftButton);
    EXPECT_FALSE(w.Core->PointerSmoothing());
  }
  // Declared before the window, so it is destroyed after it and the folder outlasts the window
  // that may use it.
  TUserFolder folder;
  TProgramOptions options = TWindowFixture::Options(false);
  // Both options are set to the opposite of what the first window started with; a window that
  // ignored its options would show Linear and a checked box.
  options.PointerSmoothing = false;
  options.PointerCurve = TPointerCurve::Quadratic;
  TForm1 w(options);
  EXPECT_EQ(w.SettingsPage().PointerCurveBox()->currentText(), "Quadratic");
  EXPECT_FALSE(w.SettingsPage().SmoothingBox()->isChecked());
  EXPECT_EQ(w.Core->PointerCurve(), TPointerCurve::Quadratic);
  EXPECT_FALSE(w.Core->PointerSmoothing());
}

TEST(MainWindowTest, PortTakesDigitsOnly) {
  TWindowFixture f;
  // The field starts with "80", which has to go before typing. Of the keys "8a0-8.0" the letter,
  // the dash and the dot are dropped one by one, leaving 8, 0, 8, 0.
  f.Window.SettingsPage().PortField()->clear();
  QTest::keyClicks(f.Window.SettingsPage().PortField(), "8a0-8.0");
  EXPECT_EQ(f.Window.SettingsPage().PortText(), "8080");
}

TEST(MainWindowTest, StickDeadZoneIsAPercentFromZeroToHundredThatTheControllersGet) {
  TWindowFixture f;
  QDoubleSpinBox* box = f.Window.SettingsPage().DeadZoneBox();
  TControllerSet& controllers = f.Window.Controllers();
  // Samples each kind of controller with a stick, at different indexes, so a value passed only to
  // the first controller or to one kind is noticed. The model holds a fraction while the box holds
  // a percentage: 10 in the box is 0.10 here.
  const auto expectModel = [&](float deadZone) {
    EXPECT_FLOAT_EQ(controllers.GamePad->DeadZone(), deadZone);
    EXPECT_FLOAT_EQ(controllers.Remotes[0]->Nunchuk->DeadZone(), deadZone);
    EXPECT_FLOAT_EQ(controllers.Remotes[3]->Classic->DeadZone(), deadZone);
    EXPECT_FLOAT_EQ(controllers.ProControllers[2]->DeadZone(), deadZone);
    EXPECT_FLOAT_EQ(controllers.GameCubes[1]->DeadZone(), deadZone);
  };
  EXPECT_EQ(box->objectName(), "SpinBoxStickDeadZone");
  EXPECT_EQ(box->minimum(), 0);
  EXPECT_EQ(box->maximum(), 100);
  // Typed, without arrows.
  EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
  // The value the box starts with is the one the controllers hold.
  EXPECT_EQ(box->value(), 10);
  EXPECT_EQ(box->text(), "10");
  expectModel(0.10f);

  // Values out of range are clamped, the rest is rounded to two decimals, and the text drops
  // trailing zeros: 150 becomes 100, 12.346 becomes 12.35, and 12.5 is not shown as "12.50".
  const struct {
    double Set;
    double Shown;
    const char* Text;
  } cases[] = {{37, 37, "37"},       {0, 0, "0"},           {100, 100, "100"},    {150, 100, "100"},
               {-5, 0, "0"},         {12.5, 12.5, "12.5"},  {7.25, 7.25, "7.25"}, {12.346, 12.35, "12.35"},
               {99.999, 100, "100"}, {0.1, 0.1, "0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Set);
    box->setValue(c.Set);
    EXPECT_DOUBLE_EQ(box->value(), c.Shown);
    EXPECT_EQ(box->text(), c.Text);
    // The model must get the value as shown, not as set: for 150 it holds 1.0, for 12.346 it holds
    // 0.1235.
    expectModel(static_cast<float>(c.Shown / 100.0));
  }

  // Typed text: a number within the range.
  box->setValue(20);
  // Selecting everything makes the next accepted key replace the text. Letters are refused, so the
  // selected 20 stays and the model keeps 0.20.
  box->selectAll();
  QTest::keyClicks(box, "abc");
  EXPECT_EQ(box->value(), 20);
  expectModel(0.20f);
  box->selectAll();
  QTest::keyClicks(box, "42");
  EXPECT_EQ(box->value(), 42);
  expectModel(0.42f);
  QTest::keyClick(box, Qt::Key_5);  // 425 is out of range
  EXPECT_EQ(box->value(), 42);
  // The box has no arrow buttons, but the Up key still steps by 1 and the step reaches the model
  // like typed text.
  QTest::keyClick(box, Qt::Key_Up);
  EXPECT_EQ(box->value(), 43);
  expectModel(0.43f);
  box->selectAll();
  QTest::keyClicks(box, "12.57");
  EXPECT_DOUBLE_EQ(box->value(), 12.57);
  expectModel(0.1257f);
  QTest::keyClick(box, Qt::Key_1);  // a third decimal is not taken
  EXPECT_DOUBLE_EQ(box->value(), 12.57);
}

TEST(MainWindowTest, DebugSwitchShowsLampAndDebugInfo) {
  // The switch is exactly a dash or a slash followed by one d in either case, at any place after
  // the first argument. The first is the program's name, so a lone "-d" does not count; nor do "d"
  // or "-dd".
  const struct {
    QStringList Arguments;
    bool Debug;
  } cases[] = {{{"kestrova"}, false},        {{"kestrova", "-d"}, true},  {{"kestrova", "/D"}, true},
               {{"kestrova", "-D"}, true},   {{"kestrova", "d"}, false},  {{"kestrova", "-dd"}, false},
               {{"kestrova", "--settings", "x.xml", "/d"}, true}, {{"-d"}, false}};
  for (const auto& c : cases) EXPECT_EQ(HasDebugSwitch(c.Arguments), c.Debug) << c.Arguments.join(' ').toStdString();
  for (bool debug : {false, true}) {
    TWindowFixture f(debug);
    // isVisible is true only when the window and all parents are visible, so without show() the
    // debug case would fail too.
    f.Window.show();
    EXPECT_EQ(f.Window.SettingsPage().Lamp()->isVisible(), debug);
    EXPECT_EQ(f.Window.SettingsPage().DebugInfo()->isVisible(), debug);
  }
}

TEST(MainWindowTest, MediaFolderFromTheFolderPicker) {
  TWindowFixture f;
  QString chosen;
  QObject::connect(&f.Window.SettingsPage(), &TSettingsPage::MediaFolderChosen, [&](const QString& folder) { chosen = folder; });
  // An empty folder stands for a picker that was cancelled: it was opened, as its title proves,
  // but neither the signal nor the stored folder may change.
  f.Dialogs.NextFolder = "";
  QTest::mouseClick(f.Window.SettingsPage().BrowseButton(), Qt::LeftButton);
  EXPECT_EQ(f.Dialogs.Titles, QStringList({"Select media folder"}));
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_TRUE(f.Window.SettingsPage().MediaFolder().isEmpty());
  f.Dialogs.NextFolder = "/tmp";
  QTest::mouseClick(f.Window.SettingsPage().BrowseButton(), Qt::LeftButton);
  EXPECT_EQ(f.Window.SettingsPage().MediaFolder(), "/tmp");
  // The signal carries the folder with a slash at the end, while the page shows it without one.
  EXPECT_EQ(chosen, "/tmp/");
  // NextFolder is still "/tmp"; this click is made to see that the picker opens at the folder
  // chosen before.
  QTest::mouseClick(f.Window.SettingsPage().BrowseButton(), Qt::LeftButton);
  EXPECT_EQ(f.Dialogs.Starts.last(), "/tmp");
}

TEST(MainWindowTest, ViewShowsMeanTimeLampMarkHighlightAndCube) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  // The default locale belongs to the whole process. The check is an EXPECT, which does not leave
  // the test, so the locale is set back even when the check fails.
  QLocale::setDefault(QLocale(QLocale::German));
  w.ShowRequestMeanTime("12.50");
  EXPECT_EQ(w.SettingsPage().RequestMeanTime(), "12,50");
  QLocale::setDefault(QLocale::c());
  w.LightLamp();
  // rgba() puts alpha in the top byte, so this is opaque green.
  EXPECT_EQ(w.SettingsPage().Lamp()->Colour().rgba(), 0xFF008000u);
  // The call takes the mark's corner, 2.5 before the centre on both axes: 97.5 and 47.5 put the
  // centre at (100, 50).
  w.ShowTouchMark(100 - 2.5f, 50 - 2.5f);
  EXPECT_TRUE(w.GamePadPage().ScreenMapping().CircleFingerPosition->Shown());
  EXPECT_EQ(w.GamePadPage().ScreenMapping().CircleFingerPosition->Mark().center(), QPoint(100, 50));
  w.HideTouchMark();
  EXPECT_FALSE(w.GamePadPage().ScreenMapping().CircleFingerPosition->Shown());
  TGameControl* a = f.Control(*w.Controllers().GamePad, "A");
  w.SetHeld(a, true);
  EXPECT_TRUE(w.ButtonOf(a)->Held());
  w.SetHeld(a, false);
  EXPECT_FALSE(w.ButtonOf(a)->Held());
  w.SetCubeAngles(-45, 0, 90);
  EXPECT_FLOAT_EQ(w.SettingsPage().Cube()->RotationX(), -45);
  EXPECT_FLOAT_EQ(w.SettingsPage().Cube()->RotationZ(), 90);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST(MainWindowTest, MessagesReachTheViewThroughTheParserAndTheEventLoop) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  TGameControl* a = f.Control(*w.Controllers().GamePad, "A");
  // A held, a touch at (200, 100) on the GamePad screen, the GamePad tilted.
  ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":32768,"tpTouch":1,"tpX":400,"tpY":200,"dirXy":0.5,"dirYy":0.25}})");
  // Only the button is waited for. The lamp, the mark and the cube are read straight after, so
  // everything from one message has to reach the window in the same update. The hold value 32768
  // is the single bit 0x8000, and the touch position is halved: 400 and 200 give (200, 100).
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.ButtonOf(a)->Held(); }, 5000));
  EXPECT_EQ(w.SettingsPage().Lamp()->Colour().rgba(), 0xFF008000u);
  EXPECT_TRUE(w.GamePadPage().ScreenMapping().CircleFingerPosition->Shown());
  EXPECT_EQ(w.GamePadPage().ScreenMapping().CircleFingerPosition->Mark().center(), QPoint(200, 100));
  // The two directions cross over: dirYy 0.25 turns the cube about X by -22.5 degrees, dirXy 0.5
  // about Z by 45.
  EXPECT_FLOAT_EQ(w.SettingsPage().Cube()->RotationX(), -90 * 0.25f);
  EXPECT_FLOAT_EQ(w.SettingsPage().Cube()->RotationZ(), 90 * 0.5f);
  ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":0,"tpTouch":0}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ButtonOf(a)->Held(); }, 5000));
  EXPECT_FALSE(w.GamePadPage().ScreenMapping().CircleFingerPosition->Shown());
}

// Records each paint of a widget and whether the mapping button showed held then.
class TPaintLog : public QObject {
 public:
  std::vector<bool> HeldAtPaint;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter runs before the widget handles the event, so Held() is the state about to be
    // painted. The cast holds only while the filter is installed on mapping buttons.
    if (event->type() == QEvent::Paint) HeldAtPaint.push_back(static_cast<TMappingButton*>(watched)->Held());
    // False passes the event on; true would swallow the paint and the button would not be drawn.
    return false;
  }
};

TEST(MainWindowTest, ManyMessagesRepaintOncePerFrameAndAShortTapStillShows) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  // Row 1 is the GamePad page. A button on a hidden page gets no paint events, and there would be
  // nothing to count.
  w.SideMenu().List()->setCurrentRow(1);
  TGameControl* a = f.Control(*w.Controllers().GamePad, "A");
  TMappingButton* button = w.ButtonOf(a);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Lets the paints caused by opening the window pass before the counting starts.
  QTest::qWait(100);
  TPaintLog paints;
  button->installEventFilter(&paints);

  // A pressed and let go with every message, faster than frames.
  QElapsedTimer clock;
  clock.start();
  constexpr int Messages = 60;
  // Even turns press and odd turns release, so the last turn, 58, is a press and the closing
  // message after the loop still has a change to show.
  for (int i = 0; i < Messages - 1; ++i)
    ThreadedStringQueue->Push(i % 2 == 0 ? R"({"wiiUGamePad":{"hold":32768}})" : R"({"wiiUGamePad":{"hold":0}})");
  // The last one also touches the screen: once the mark shows, no message is left on its way (an
  // empty queue still leaves the parser's last texts to come).
  ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":0,"tpTouch":1,"tpX":20,"tpY":20}})");
  const TTouchMark& mark = *w.GamePadPage().ScreenMapping().CircleFingerPosition;
  // All three are needed: the mark proves the last message arrived, the button that its release
  // was applied, and Pending that no frame is still due.
  ASSERT_TRUE(QTest::qWaitFor([&] { return mark.Shown() && !button->Held() && !w.FrameView.Pending(); }, 5000));
  QTest::qWait(2 * w.FrameMs());
  // One paint is allowed for each frame time passed, plus one for the frame begun. If a frame took
  // 16 ms, 200 ms would allow 200 / 16 + 1 = 13 paints for 60 messages.
  const qint64 frames = clock.elapsed() / w.FrameMs() + 1;

  ASSERT_FALSE(paints.HeldAtPaint.empty());
  EXPECT_LE(static_cast<qint64>(paints.HeldAtPaint.size()), frames);
  EXPECT_LT(paints.HeldAtPaint.size(), static_cast<size_t>(Messages));
  // Each press lasts less than a frame, so a view that kept only the latest state could miss them
  // all; at least one paint must have seen A held.
  EXPECT_NE(std::find(paints.HeldAtPaint.begin(), paints.HeldAtPaint.end(), true), paints.HeldAtPaint.end())
      << "the presses were shown";
  EXPECT_FALSE(paints.HeldAtPaint.back()) << "and the last frame shows A let go";
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Counts the frames the passes ask the window's thread for.
class TEventCount : public QObject {
 public:
  std::atomic<int> Events{0};
  // The type is not looked at: whatever event is delivered to the watched object counts as one
  // wake of the window's thread.
  bool eventFilter(QObject*, QEvent*) override {
    ++Events;
    return false;
  }
};

// Sends texts from a thread of its own, as a console's receiver hands them in, one every 10 ms;
// the window's thread runs its event loop meanwhile, as while the user looks on.
void SendEvery10Ms(const std::vector<std::string>& texts) {
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (const std::string& text : texts) {
      ThreadedStringQueue->Push(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
  });
  // Waits by running the event loop, for at most 10 seconds. The join follows in either case,
  // because the thread uses texts and done by reference and a std::thread destroyed before it is
  // joined ends the program.
  QTest::qWaitFor([&] { return done.load(); }, 10000);
  sender.join();
}

TEST(MainWindowTest, MessagesThatChangeNothingShownLeaveTheWindowsThreadAsleep) {
  TWindowFixture f(true);
  TForm1& w = f.Window;
  w.show();
  w.SideMenu().List()->setCurrentRow(1);
  TGameControl* a = f.Control(*w.Controllers().GamePad, "A");
  const std::string held = R"({"wiiUGamePad":{"hold":32768}})";
  SendEvery10Ms({held});
  // The window has to be at rest with A held before the filter goes in, or the frame for this
  // first press would be counted as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.ButtonOf(a)->Held() && !w.FrameView.Pending(); }, 5000));
  TEventCount asked;
  w.HandOver.installEventFilter(&asked);

  // 60 messages over 0.6 s, each the state the window shows already: at most the lamp's turn
  // every half second (however long a loaded machine takes), where every message used to wake it.
  QElapsedTimer sending;
  sending.start();
  SendEvery10Ms(std::vector<std::string>(60, held));
  QTest::qWait(3 * w.FrameMs());
  // The clock also covers the wait above: after 650 ms the limit is 650 / 500 + 1 = 2 events.
  EXPECT_LE(asked.Events.load(), sending.elapsed() / 500 + 1);
  EXPECT_LT(asked.Events.load(), 10);
  EXPECT_TRUE(w.ButtonOf(a)->Held());
  // A change asks for a frame at once.
  const int before = asked.Events;
  SendEvery10Ms({R"({"wiiUGamePad":{"hold":0}})"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ButtonOf(a)->Held(); }, 5000));
  // More than before, not exactly one more, since the lamp may have its turn in the same time.
  EXPECT_GT(asked.Events.load(), before);
  w.HandOver.removeEventFilter(&asked);
}

TEST(MainWindowTest, KeysGoOutWhileTheWindowsThreadIsBusy) {
  // No fixture here, since the output has to be set in the options before the window is built. The
  // user folder, the dialogs and the log folder are declared ahead of the window and so outlive
  // it.
  TUserFolder user;
  TFakeDialogs dialogs;
  QTemporaryDir folder;
  const std::string log = folder.filePath("output.log").toStdString();
  TProgramOptions options = TWindowFixture::Options(false);
  options.Output = "log:" + log;
  TForm1 w(options, &dialogs);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Opens the file anew at each call, so it sees whatever has been written up to that moment.
  const auto logged = [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // A pressed (its start-up key) while this thread handles no events at all, as in a long paint.
  std::thread sender([] { ThreadedStringQueue->Push(R"({"wiiUGamePad":{"hold":32768}})"); });
  sender.join();
  bool out = false;
  // Up to 200 looks, 10 ms apart, give the key about two seconds. The pause is a plain sleep
  // because QTest::qWait would run the event loop, and the test is about output that does not need
  // it.
  for (int i = 0; i < 200 && !out; ++i) {
    out = logged().find(R"("op":"KeyDown","code":1966080)") != std::string::npos;
    if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(out) << logged();
  // The window shows it once its thread looks again.
  TGameControl* a = nullptr;
  for (const auto& control : w.Controllers().GamePad->Controls)
    if (control->Name == "A") a = control.get();
  // From here the event loop runs again, and the press that already went out has to show on the
  // button as well.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.ButtonOf(a)->Held(); }, 5000));
}

}  // namespace
}  // namespace kestrova
