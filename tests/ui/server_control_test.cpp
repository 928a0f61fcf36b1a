/*
 * Drives the settings page of a real main window and checks what its server, pairing and console
 * controls do to the core behind them, and what the core reports back. TServerFixture swaps the
 * machine's network addresses for a fixed list, so that address texts can be compared exactly, and
 * its fake dialogs collect errors and questions. Clicks and setters run on the test's own thread,
 * while consoles mostly act from a std::thread; what they cause in the window is awaited with the
 * QTRY macros. Before reading which server controls are enabled, a test calls ApplicationIdle by
 * hand.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QUdpSocket>

#include <thread>

#include "../app/port_range_lock.h"
#include "window_fixture.h"

namespace kestrova {
namespace {

// Whether the homebrew console at address is in the core's list.
bool Approved(TProgramCore& core, const std::string& address) {
  // Both kind and address must match, so a browser paired at the same address does not count as an
  // approved homebrew console.
  for (const TApprovedConsole& console : core.Consoles())
    if (console.Kind == TApprovedConsole::TKind::Homebrew && console.Address == address) return true;
  return false;
}

struct TServerFixture : TWindowFixture {
  explicit TServerFixture(bool debug = false) : TWindowFixture(debug) {
    Window.SettingsPage().SetLocalAddresses([] {
      return std::vector<TLocalAddress>{{"fe80::1", "eth0"}, {"192.0.2.7", "eth0"}, {"127.0.0.1", "lo"}};
    });
  }
};

TEST(ServerControlTest, AddressLinesForEachClientTypeAndPort) {
  TServerFixture f;
  f.Window.SettingsPage().SetLocalAddresses([] {
    return std::vector<TLocalAddress>{{"fe80::1", "eth0"}, {"192.168.1.20", "eth0"}, {"10.0.0.5", "wlan0"}};
  });
  // Type is the row in the client type box: 0 gives a URL, 1 a bare address with its port. Port 80
  // is the default of http and so is left out of the URL, while 8080 is written after the address.
  const struct {
    int Type;
    const char* Port;
    const char* Lines;
  } cases[] = {
      {0, "80", "http://192.168.1.20\nhttp://10.0.0.5"},
      {0, "8080", "http://192.168.1.20:8080\nhttp://10.0.0.5:8080"},
      {1, "4242", "192.168.1.20:4242\n10.0.0.5:4242"},
      {0, "", "http://192.168.1.20\nhttp://10.0.0.5"},  // no number: port 80
  };
  for (const auto& c : cases) {
    // The type comes before the port because choosing a client type can write its own port into
    // the field: homebrew puts 4242 there. In the other order the port of the case could be lost.
    f.Window.SettingsPage().ClientTypeBox()->setCurrentIndex(c.Type);
    f.Window.SettingsPage().SetPort(c.Port);
    EXPECT_EQ(f.Window.SettingsPage().AddressText(), c.Lines) << c.Port;
  }
  // Only IPv6 addresses: the first of them.
  f.Window.SettingsPage().SetClientType(TClientType::InternetBrowser);
  f.Window.SettingsPage().SetPort("80");
  f.Window.SettingsPage().SetLocalAddresses(
      [] { return std::vector<TLocalAddress>{{"fe80::1", "eth0"}, {"fe80::2", "wlan0"}}; });
  EXPECT_EQ(f.Window.SettingsPage().AddressText(), "http://fe80::1");
}

TEST(ServerControlTest, TheAddressToTypeIsTheFirstLineAndStaysInView) {
  TServerFixture f;
  // Bridges reported before the card, as on a machine with containers and virtual machines.
  f.Window.show();
  // The scroll range checked below depends on the laid out size of the list, so the window has to
  // be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Window));
  f.Window.SettingsPage().SetLocalAddresses([] {
    return std::vector<TLocalAddress>{{"172.17.0.1", "docker0", false, true},
                                      {"172.18.0.1", "br-3f2a", false, true},
                                      {"192.168.122.1", "virbr0", false, true},
                                      {"192.168.56.1", "vboxnet0", false, true},
                                      {"192.168.1.20", "eth0", true, false}};
  });
  // All five addresses are listed, and eth0, reported last, comes first. The check of the last
  // line tells this from a reversed list: vboxnet0, reported fourth, is now last, where a reversal
  // would put 172.17.0.1.
  const QStringList lines = f.Window.SettingsPage().AddressText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "http://192.168.1.20");
  EXPECT_EQ(lines[4], "http://192.168.56.1");
  // The box shows two lines: scrolled away by the user, it comes back to the first on each change.
  QScrollBar* scroll = f.Window.SettingsPage().AddressList()->verticalScrollBar();
  // Without a scroll range, setValue(maximum) would leave the bar at 0 and the checks below would
  // pass without proving anything.
  ASSERT_GT(scroll->maximum(), 0);
  // Neither port equals the one shown before it, so each round really changes the text.
  for (const char* port : {"8080", "81"}) {
    scroll->setValue(scroll->maximum());
    f.Window.SettingsPage().SetPort(port);
    EXPECT_EQ(scroll->value(), 0) << port;
    // The scroll value alone does not say which line is drawn at the top, so this asks for the
    // text block just inside the upper left corner of the view.
    EXPECT_EQ(f.Window.SettingsPage().AddressList()->cursorForPosition(QPoint(4, 4)).blockNumber(), 0) << port;
  }
  scroll->setValue(scroll->maximum());
  f.Window.SettingsPage().SetClientType(TClientType::Homebrew);
  // The switch to homebrew also replaces port 81 with 4242, so type, port and scroll position
  // change in one step.
  EXPECT_EQ(f.Window.SettingsPage().AddressText().section(QLatin1Char('\n'), 0, 0), "192.168.1.20:4242");
  EXPECT_EQ(scroll->value(), 0);
}

// A new window starts with the browser type and port 80, hence a first URL without a port. The
// switch to homebrew must discard the 8080 set just before it and bring 4242.
TEST(ServerControlTest, ClientTypeSetsPortCaptionAndAddresses) {
  TServerFixture f;
  EXPECT_EQ(f.Window.SettingsPage().AddressText(), "http://192.0.2.7");
  f.Window.SettingsPage().SetPort("8080");
  EXPECT_EQ(f.Window.SettingsPage().AddressText(), "http://192.0.2.7:8080");
  f.Window.SettingsPage().SetClientType(TClientType::Homebrew);
  EXPECT_EQ(f.Window.SettingsPage().PortText(), "4242");
  EXPECT_EQ(f.Window.SettingsPage().AddressCaption(), "IP address to use in the homebrew:");
  EXPECT_EQ(f.Window.SettingsPage().AddressText(), "192.0.2.7:4242");
  f.Window.SettingsPage().SetPort("80");
  f.Window.SettingsPage().SetClientType(TClientType::InternetBrowser);
  EXPECT_EQ(f.Window.SettingsPage().AddressCaption(), "URL to use in the Wii U Internet Browser:");
  EXPECT_EQ(f.Window.SettingsPage().AddressText(), "http://192.0.2.7");
}

// Shown with the browser client type while no code is valid. The homebrew type has a sentence of
// its own in the same label.
const QString ClosedText = QStringLiteral("Pairing is closed. Click “Pair a console…” to pair a new console.");

TEST(ServerControlTest, PairAConsoleShowsANewCodeUntilTheFirstPairing) {
  TServerFixture f;
  TConsolePairing& pairing = f.Window.Core->PairingGate();
  QLabel* label = f.Window.SettingsPage().PairingLabel();
  QLabel* news = f.Window.SettingsPage().PairingNewsLabel();
  // Nothing is paired yet: pairing is open until the first console pairs.
  const std::string first = pairing.Code();
  // A code has eight digits and is shown in two groups of four, so 12345678 would read "1234
  // 5678". Comparisons with the label therefore go through GroupedCode.
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(ShownText(label).toStdString(), "Pairing code: " + GroupedCode(first) + " (open until a console pairs)");
  EXPECT_FALSE(label->isHidden());
  // A console pairs on a connection's thread: the window says who, and that pairing closed.
  std::thread([&] { pairing.TryCode("192.0.2.9", first, "192.0.2.9 (Wii U)"); }).join();
  // The join ends the attempt, but the window may hear of it later through its event loop, so the
  // label and the news are polled.
  QTRY_COMPARE(ShownText(label), ClosedText);
  QTRY_VERIFY(news->text().endsWith("Paired the console at 192.0.2.9 (Wii U)."));
  // The countdown belongs to a code with a time limit; once pairing has closed there is nothing
  // left to count.
  EXPECT_FALSE(f.Window.SettingsPage().PairingCountsDown());

  // "Pair a console…": a new code for five minutes, counted down.
  EXPECT_EQ(f.Window.SettingsPage().PairButton()->text(), QStringLiteral("Pair a console…"));
  QTest::mouseClick(f.Window.SettingsPage().PairButton(), Qt::LeftButton);
  const std::string second = pairing.Code();
  ASSERT_EQ(second.size(), 8u);
  EXPECT_NE(second, first);
  // The time between the click and this read is not fixed, so up to a minute may pass: 5:00 and
  // 4:59 match, 3:59 does not. The capture holds the grouped code, compared below with the one in
  // the core.
  const QRegularExpression open(QStringLiteral("^Pairing code: (\\d{4} \\d{4}) \\(open for (5:00|4:[0-5]\\d)\\)$"));
  const auto match = open.match(ShownText(label));
  ASSERT_TRUE(match.hasMatch()) << label->text().toStdString();
  EXPECT_EQ(match.captured(1).toStdString(), GroupedCode(second));
  EXPECT_TRUE(f.Window.SettingsPage().PairingCountsDown());

  // Wrong codes from some address are told, with the address.
  const std::string wrong = second == "00000000" ? "11111111" : "00000000";
  std::thread([&] { pairing.TryCode("192.0.2.50", wrong, ""); }).join();
  QTRY_VERIFY(news->text().endsWith("Wrong pairing codes from 192.0.2.50."));

  // With any console accepted, pairing means nothing: greyed.
  f.Window.SettingsPage().AnyConsoleBox()->setChecked(true);
  EXPECT_FALSE(f.Window.SettingsPage().PairButton()->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  f.Window.SettingsPage().AnyConsoleBox()->setChecked(false);
  EXPECT_TRUE(f.Window.SettingsPage().PairButton()->isEnabled());
  EXPECT_TRUE(label->isEnabled());
}

TEST(ServerControlTest, WithAPairedConsoleCodesWaitForPairAConsole) {
  TUserFolder user;
  {
    // The approval must be in the file before the window is built, because the label is expected
    // to say closed straight after construction. The inner scope ends this object's life before
    // the core reads the same file.
    TConsoleApprovals approvals(DefaultApprovalsFile());
    approvals.AddBrowser("192.0.2.8 (Wii U)", std::string(64, 'a'));
  }
  // Declared before the window, which is given a pointer to it, and so destroyed after it.
  TFakeDialogs dialogs;
  TForm1 w(TWindowFixture::Options(false), &dialogs);
  EXPECT_EQ(ShownText(w.SettingsPage().PairingLabel()), ClosedText);
  // While pairing is closed there is no code to compare with, so the attempt ends as Closed,
  // whatever digits it brings.
  EXPECT_EQ(w.Core->PairingGate().TryCode("192.0.2.9", "12345678", "").Result, TConsolePairing::TAttempt::TResult::Closed);
  QTest::mouseClick(w.SettingsPage().PairButton(), Qt::LeftButton);
  const std::string code = w.Core->PairingGate().Code();
  EXPECT_TRUE(ShownText(w.SettingsPage().PairingLabel()).startsWith(QString::fromStdString("Pairing code: " + GroupedCode(code) + " (open for ")))
      << w.SettingsPage().PairingLabel()->text().toStdString();
  // Removing the last paired browser opens pairing as at a first start.
  w.SettingsPage().ConsoleList()->setCurrentRow(0);
  QTest::mouseClick(w.SettingsPage().RemoveConsoleButton(), Qt::LeftButton);
  // The click above had opened pairing for a limited time. Removing the last browser turns that
  // into the opening without a limit, so the text must change from "open for" to "open until a
  // console pairs".
  QTRY_VERIFY(ShownText(w.SettingsPage().PairingLabel()).endsWith("(open until a console pairs)"));
}

// In homebrew mode there is no code to type: the button opens pairing for a while, and the first
// unknown address that sends is approved by that alone. The label then returns to its invitation,
// since the opening served for one console.
TEST(ServerControlTest, PairAConsoleForHomebrewApprovesTheFirstNewSender) {
  TServerFixture f;
  f.Window.SettingsPage().SetClientType(TClientType::Homebrew);
  EXPECT_EQ(ShownText(f.Window.SettingsPage().PairingLabel()), QStringLiteral("Click “Pair a console…”, then send from the new console."));
  QTest::mouseClick(f.Window.SettingsPage().PairButton(), Qt::LeftButton);
  EXPECT_TRUE(ShownText(f.Window.SettingsPage().PairingLabel()).startsWith("Pairing is open for ")) << f.Window.SettingsPage().PairingLabel()->text().toStdString();
  // The first new sender is taken without a question, and the window says so.
  std::thread([&] { EXPECT_TRUE(f.Window.Core->SenderGate().Allows(boost::asio::ip::make_address("192.0.2.70"))); }).join();
  // The gate answers true at once on the sender's thread; the news, the label and the list follow
  // on the window's thread and are polled.
  QTRY_VERIFY(f.Window.SettingsPage().PairingNewsLabel()->text().endsWith("Approved the console at 192.0.2.70."));
  QTRY_COMPARE(ShownText(f.Window.SettingsPage().PairingLabel()), QStringLiteral("Click “Pair a console…”, then send from the new console."));
  // With pairing closed, an unknown sender leads to a question, as
  // AnUnknownHomebrewConsoleIsAskedAboutOnce shows. No question here means that the open pairing
  // let this one in.
  EXPECT_TRUE(f.Dialogs.Questions.isEmpty());
  EXPECT_TRUE(Approved(*f.Window.Core, "192.0.2.70"));
  QTRY_COMPARE(f.Window.SettingsPage().ConsoleList()->count(), 1);
}

TEST(ServerControlTest, TheConsolesGroupHoldsItsPartsWithoutOverlap) {
  TServerFixture f(true);
  f.Window.show();
  // Geometry is settled once the window has been laid out and shown, so nothing is measured before
  // that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Window));
  QGroupBox* group = f.Window.SettingsPage().ConsolesGroup();
  const QRect inside = group->contentsRect();
  std::vector<QWidget*> parts;
  // Direct children only: their geometry is relative to the group, like contentsRect. Widgets
  // deeper down, such as those inside the list, are placed relative to their own parents and could
  // not be compared.
  for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) parts.push_back(child);
  // Guards the loops below, which would pass without a check if no child were found.
  EXPECT_GE(parts.size(), 7u);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(inside.contains(parts[i]->geometry())) << parts[i]->objectName().toStdString();
    // Starting at i + 1 compares each pair once and no part with itself; seven parts make 21
    // pairs.
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
          << parts[i]->objectName().toStdString() << " and " << parts[j]->objectName().toStdString();
  }
  // Nor does the group lie on another part of the page.
  for (QWidget* other : f.Window.SettingsPage().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (other != group) EXPECT_FALSE(group->geometry().intersects(other->geometry())) << other->objectName().toStdString();
}

// Approvals made on another thread must appear in the list, and a removal in the list must reach
// the core. Pairing is open at first because nothing is paired yet, so the code can be read and
// used without pressing the button.
TEST(ServerControlTest, ConsolesListFollowsApprovalsAndRemoveTakesOneAway) {
  TServerFixture f;
  EXPECT_EQ(f.Window.SettingsPage().ConsoleList()->count(), 0);
  EXPECT_FALSE(f.Window.SettingsPage().RemoveConsoleButton()->isEnabled());
  // A browser pairs and a homebrew console is approved on other threads.
  std::thread other([&] {
    // A failed ASSERT leaves just this lambda, not the test. ApproveSender is then skipped, and
    // the wait for two rows fails as well.
    ASSERT_EQ(f.Window.Core->PairingGate().TryCode("192.0.2.30", f.Window.Core->PairingGate().Code(), "192.0.2.30 (Wii U)").Result,
              TConsolePairing::TAttempt::TResult::Paired);
    f.Window.Core->ApproveSender("192.0.2.40");
  });
  other.join();
  QTRY_COMPARE(f.Window.SettingsPage().ConsoleList()->count(), 2);
  // The browser stands in row 0 and the homebrew console in row 1, which the removal below relies
  // on. The text is compared up to "since" because what follows depends on when the test runs.
  EXPECT_TRUE(f.Window.SettingsPage().ConsoleList()->item(0)->text().startsWith("192.0.2.30 (Wii U), browser, since "));
  EXPECT_TRUE(f.Window.SettingsPage().ConsoleList()->item(1)->text().startsWith("192.0.2.40, homebrew, since "));
  f.Window.SettingsPage().ConsoleList()->setCurrentRow(1);
  QTest::mouseClick(f.Window.SettingsPage().RemoveConsoleButton(), Qt::LeftButton);
  // Needs no polling: the click is handled on this thread, and the row must be gone when it
  // returns.
  EXPECT_EQ(f.Window.SettingsPage().ConsoleList()->count(), 1);
  EXPECT_FALSE(Approved(*f.Window.Core, "192.0.2.40"));
  EXPECT_EQ(f.Window.Core->Consoles().size(), 1u);
}

TEST(ServerControlTest, AnUnknownHomebrewConsoleIsAskedAboutOnce) {
  TServerFixture f;
  // The order matters because both rounds share one window. The refused address leaves the list
  // empty, then the allowed one makes it one row; the other way round, the refused round would
  // still find a row.
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    f.Dialogs.Questions.clear();
    // Set before the sender starts, so that the answer is ready whenever the question comes up.
    f.Dialogs.NextAnswer = allow;
    const std::string address = allow ? "192.0.2.51" : "192.0.2.50";
    std::thread listener([&] {
      // Three inputs from one address stand for a console that keeps sending while the question is
      // still unanswered.
      for (int i = 0; i < 3; ++i) f.Window.Core->SenderGate().Allows(boost::asio::ip::make_address(address));
    });
    // Nothing handles window events during the join, so Allows must return without waiting for the
    // user's answer; otherwise both threads would wait for each other.
    listener.join();
    QTRY_COMPARE(f.Dialogs.Questions.size(), 1);
    // QTRY_COMPARE stops at the first question. The extra 50 ms of event handling give a second
    // one time to appear before the count is checked again.
    QTest::qWait(50);
    EXPECT_EQ(f.Dialogs.Questions.size(), 1);
    EXPECT_EQ(f.Dialogs.Questions.front().toStdString(), "A console at " + address + " is sending input. Allow it?");
    EXPECT_EQ(Approved(*f.Window.Core, address), allow);
    EXPECT_EQ(f.Window.SettingsPage().ConsoleList()->count(), allow ? 1 : 0);
  }
}

// Each state is read twice, so that a read which changed the state would be noticed. With any
// console accepted, the sender gate lets in an address that nobody approved.
TEST(ServerControlTest, AcceptAnyConsoleTurnsPairingOff) {
  TServerFixture f;
  EXPECT_TRUE(f.Window.Core->PairingRequired());
  EXPECT_TRUE(f.Window.Core->PairingRequired());
  f.Window.SettingsPage().AnyConsoleBox()->setChecked(true);
  EXPECT_FALSE(f.Window.Core->PairingRequired());
  EXPECT_FALSE(f.Window.Core->PairingRequired());
  EXPECT_TRUE(f.Window.Core->SenderGate().Allows(boost::asio::ip::make_address("192.0.2.60")));
  f.Window.SettingsPage().AnyConsoleBox()->setChecked(false);
  EXPECT_TRUE(f.Window.Core->PairingRequired());
  EXPECT_TRUE(f.Window.Core->PairingRequired());
}

// Written out here although ServerStartFailedText holds the same words, so a change to that text
// makes these tests fail.
const QString FailedLine = QStringLiteral(
    "Server could not be started! Try changing the port number and click on Start again. Your firewall may also block "
    "this application.");

TEST(ServerControlTest, EmptyOrBadPortShowsTheFailureMessageAndWhy) {
  // Covers no number, both sides of the range 1 to 65535, and a number too large for 32 bits. An
  // empty field counts as 80 in the address lines, yet Start refuses it.
  for (const char* port : {"", "0", "70000", "123456789012"}) {
    SCOPED_TRACE(port);
    TServerFixture f;
    f.Window.SettingsPage().SetPort(port);
    QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
    ASSERT_EQ(f.Dialogs.Errors.size(), 1);
    EXPECT_EQ(f.Dialogs.Errors[0],
              FailedLine + QStringLiteral("\n\nThe port \"%1\" is not a whole number from 1 to 65535").arg(port));
    EXPECT_FALSE(f.Window.Core->ServerRunning(TClientType::InternetBrowser));
  }
}

// A port another program holds: the box says so below its first line, and so does the Messages
// group, for either client type.
TEST(ServerControlTest, APortInUseShowsTheFailureMessageAndWhy) {
  // Both sockets stay open until the test ends, so their ports remain taken in every case. Port 0
  // lets the system pick free ones. Homebrew listens on UDP and the browser server on TCP, so each
  // type needs a socket of its own kind.
  QUdpSocket udp;
  ASSERT_TRUE(udp.bind(QHostAddress::AnyIPv4, 0));
  QTcpServer tcp;
  ASSERT_TRUE(tcp.listen(QHostAddress::AnyIPv4, 0));
  const struct {
    TClientType Client;
    quint16 Port;
    QString Reason;
  } cases[] = {
      {TClientType::Homebrew, udp.localPort(), QStringLiteral("Could not listen on UDP port %1: ").arg(udp.localPort())},
      {TClientType::InternetBrowser, tcp.serverPort(), QStringLiteral("Could not listen on port %1: ").arg(tcp.serverPort())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason.toStdString());
    TServerFixture f;
    // Again the type before the port, since the switch to homebrew would overwrite the port with
    // 4242.
    f.Window.SettingsPage().ClientTypeBox()->setCurrentIndex(c.Client == TClientType::Homebrew ? 1 : 0);
    f.Window.SettingsPage().SetPort(QString::number(c.Port));
    QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
    ASSERT_EQ(f.Dialogs.Errors.size(), 1);
    const QString text = f.Dialogs.Errors[0];
    EXPECT_TRUE(text.startsWith(FailedLine + QStringLiteral("\n\n") + c.Reason)) << text.toStdString();
    // The system's words follow, on the same line.
    EXPECT_GT(text.size(), FailedLine.size() + 2 + c.Reason.size());
    // The 2 skips the two line breaks after the fixed line, so what is searched is the reason
    // together with the system's words.
    EXPECT_FALSE(text.mid(FailedLine.size() + 2).contains(QLatin1Char('\n'))) << text.toStdString();
    // The Messages group must carry the same reason after its own introduction. It is polled
    // because the message may arrive after the click has returned.
    QTRY_VERIFY2(f.Window.SettingsPage().StatusText().contains(QStringLiteral("The server could not be started: ") + c.Reason),
                 qPrintable(f.Window.SettingsPage().StatusText()));
    EXPECT_FALSE(f.Window.Core->ServerRunning(c.Client));
  }
}

TEST(ServerControlTest, StartReadsTheDeadZoneAndIdleMirrorsTheState) {
  // Percent is what the box shows and DeadZone the fraction the controllers use: 12.5 becomes
  // 0.125. The German cases use a decimal comma, so a value that passed through text in the wrong
  // locale would show up here.
  const struct {
    QLocale Locale;
    double Percent;
    float DeadZone;
  } cases[] = {{QLocale::c(), 15, 0.15f},
               {QLocale(QLocale::German), 0, 0.0f},
               {QLocale::c(), 100, 1.0f},
               {QLocale(QLocale::German), 12.5, 0.125f}};
  for (const auto& c : cases) {
    // Set before the fixture, because widgets take the default locale when they are created.
    QLocale::setDefault(c.Locale);
    TServerFixture f(true);
    f.Window.show();
    f.Window.SettingsPage().SetClientType(TClientType::Homebrew);
    f.Window.SettingsPage().SetPort("0");  // replaced below by a free port
    // Binding to port 0 makes the system pick a free port. The probe must be closed before Start,
    // or it would hold the port the server is to use.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.localPort();
    probe.close();
    f.Window.SettingsPage().SetPort(QString::number(port));
    f.Window.SettingsPage().DeadZoneBox()->setValue(c.Percent);
    // Whatever else set the dead zone, Start applies the one the box shows.
    f.Window.Controllers().SetDeadZone(0.5f);
    QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
    ASSERT_TRUE(f.Dialogs.Errors.isEmpty());
    EXPECT_TRUE(f.Window.Core->ServerRunning(TClientType::Homebrew));
    EXPECT_EQ(f.Window.Core->ServerPort(TClientType::Homebrew), port);
    // No case uses 0.5, the value set just before Start, so these checks pass only if Start
    // applied the box. The same value has to reach the GamePad and the Classic of a remote.
    EXPECT_FLOAT_EQ(f.Window.Controllers().GamePad->DeadZone(), c.DeadZone) << c.Percent;
    EXPECT_FLOAT_EQ(f.Window.Controllers().Remotes[3]->Classic->DeadZone(), c.DeadZone);

    // Brings the controls in step with the running server: Stop is enabled, while Start and the
    // settings that Start reads are locked.
    f.Window.ApplicationIdle();
    EXPECT_FALSE(f.Window.SettingsPage().StartButton()->isEnabled());
    EXPECT_TRUE(f.Window.SettingsPage().StopButton()->isEnabled());
    EXPECT_FALSE(f.Window.SettingsPage().PortField()->isEnabled());
    EXPECT_FALSE(f.Window.SettingsPage().ClientTypeBox()->isEnabled());
    EXPECT_FALSE(f.Window.SettingsPage().DeadZoneBox()->isEnabled());

    // Leaves a held button, a touch mark and a turned cube behind, so that Stop has something to
    // clear. The angle about Y is 0 already, which is why the checks below look at X and Z.
    TGameControl* a = f.Control(*f.Window.Controllers().GamePad, "A");
    f.Window.SetHeld(a, true);
    f.Window.ShowTouchMark(10, 10);
    f.Window.SetCubeAngles(-30, 0, 45);
    QTest::mouseClick(f.Window.SettingsPage().StopButton(), Qt::LeftButton);
    EXPECT_FALSE(f.Window.Core->ServerRunning(TClientType::Homebrew));
    f.Window.ApplicationIdle();
    EXPECT_TRUE(f.Window.SettingsPage().StartButton()->isEnabled());
    EXPECT_FALSE(f.Window.SettingsPage().StopButton()->isEnabled());
    EXPECT_TRUE(f.Window.SettingsPage().PortField()->isEnabled());
    EXPECT_TRUE(f.Window.SettingsPage().ClientTypeBox()->isEnabled());
    EXPECT_TRUE(f.Window.SettingsPage().DeadZoneBox()->isEnabled());
    EXPECT_FALSE(f.Window.ButtonOf(a)->Held());
    EXPECT_FALSE(f.Window.GamePadPage().ScreenMapping().CircleFingerPosition->Shown());
    EXPECT_FLOAT_EQ(f.Window.SettingsPage().Cube()->RotationX(), 0);
    EXPECT_FLOAT_EQ(f.Window.SettingsPage().Cube()->RotationZ(), 0);
  }
  // The last case leaves German as the default; this restores C for the tests that follow in the
  // same process.
  QLocale::setDefault(QLocale::c());
}

TEST(ServerControlTest, HttpServerStartsAndStopsOnThePort) {
  TServerFixture f;
  // Below the automatic ports: one a probe was given there may be the local end of another
  // program's connection by the time the server listens.
  f.Window.SettingsPage().SetPort(QString::number(UnassignedPort()));
  QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
  ASSERT_TRUE(f.Dialogs.Errors.isEmpty()) << f.Dialogs.Errors.join(';').toStdString();
  EXPECT_TRUE(f.Window.Core->ServerRunning(TClientType::InternetBrowser));
  // A second start while running fails; Stop ends it.
  EXPECT_THROW(f.Window.SettingsPage().StartServer(), std::runtime_error);
  // Brings the Stop button in step with the running server; a click on a button that is still
  // disabled would do nothing.
  f.Window.ApplicationIdle();
  QTest::mouseClick(f.Window.SettingsPage().StopButton(), Qt::LeftButton);
  EXPECT_FALSE(f.Window.Core->ServerRunning(TClientType::InternetBrowser));
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Runs start, stop and start in one window, with a new port typed in between. The second server
// must take its port from the field and not reuse the first. The ApplicationIdle calls let the
// buttons follow the state before the next click.
TEST(ServerControlTest, EachStartListensOnThePortInTheFieldAtThatMoment) {
  TServerFixture f;
  f.Window.SettingsPage().SetClientType(TClientType::Homebrew);
  const quint16 first = UnassignedPort();
  f.Window.SettingsPage().SetPort(QString::number(first));
  QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
  ASSERT_TRUE(f.Window.Core->ServerRunning(TClientType::Homebrew));
  EXPECT_EQ(f.Window.Core->ServerPort(TClientType::Homebrew), first);
  f.Window.ApplicationIdle();
  QTest::mouseClick(f.Window.SettingsPage().StopButton(), Qt::LeftButton);
  f.Window.ApplicationIdle();
  const quint16 second = UnassignedPort();
  f.Window.SettingsPage().SetPort(QString::number(second));
  QTest::mouseClick(f.Window.SettingsPage().StartButton(), Qt::LeftButton);
  ASSERT_TRUE(f.Window.Core->ServerRunning(TClientType::Homebrew));
  EXPECT_EQ(f.Window.Core->ServerPort(TClientType::Homebrew), second);
  EXPECT_TRUE(f.Dialogs.Errors.isEmpty());
}

}  // namespace
}  // namespace kestrova

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <fstream>

#include "ui/tray.h"

namespace kestrova {
namespace {

// This thread without CAP_NET_BIND_SERVICE while it lives, so that a test run as root meets port
// 80 as a normal user does. Capabilities belong to each thread, and a server binds on the thread
// that starts it.
class TWithoutBindPrivilege {
 public:
  // Copies the thread's capability sets and clears one bit in the effective set of the copy. The
  // permitted set stays as it was, which is what allows the destructor to raise the bit again. If
  // either call fails, Lowered stays false and nothing is restored.
  TWithoutBindPrivilege() {
    if (syscall(SYS_capget, &Header, Saved) != 0) return;
    __user_cap_data_struct lowered[2] = {Saved[0], Saved[1]};
    lowered[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
    Lowered = syscall(SYS_capset, &Header, lowered) == 0;
  }
  // Has to run on the thread that built the object, because the call acts on the calling thread.
  ~TWithoutBindPrivilege() {
    if (Lowered) syscall(SYS_capset, &Header, Saved);
  }
  // A copy would restore the saved sets a second time, perhaps while the original still needs them
  // lowered.
  TWithoutBindPrivilege(const TWithoutBindPrivilege&) = delete;
  TWithoutBindPrivilege& operator=(const TWithoutBindPrivilege&) = delete;

  // Whether the system keeps port 80 for privileged programs at all.
  static bool PortEightyKept() {
    // The file names the first port open to any program: with 1024 port 80 is kept, with 80 it is
    // not. If the file cannot be opened, the usual 1024 stands.
    unsigned first = 1024;
    std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> first;
    return first > 80;
  }

  // Tells whether capset succeeded, not whether the thread had the capability before. Tests assert
  // it before relying on the lowered state.
  bool Lowered = false;

 private:
  // Process id 0 means the calling thread. Version 3 of the interface spreads 64 capability bits
  // over two structures, hence the arrays of two; the bit cleared above lies in the first.
  __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Saved[2] = {};
};

// The status line of an HTTP GET of path from 127.0.0.1:port.
QByteArray StatusOf(quint16 port, const char* path) {
  // Gives an empty array if no connection is made within three seconds or no data arrives. The
  // waits do not run this thread's event loop, so the server has to answer from a thread of its
  // own.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(3000)) return {};
  socket.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  // The status line may arrive in pieces, so this reads on until a whole line is there, or until
  // three seconds pass without data or the connection ends.
  while (!socket.canReadLine() && socket.waitForReadyRead(3000)) {
  }
  return socket.readLine().trimmed();
}

TEST(ServerControlTest, WithoutThePrivilegeTheDefaultPortMovesAndAChosenOneFailsSayingWhy) {
  if (!TWithoutBindPrivilege::PortEightyKept()) GTEST_SKIP() << "this system lets any program listen on port 80";
  const testing::TPortRangeLock ports;
  // What counts is whether somebody chose the port, not its number. The untouched default 80 may
  // move to another port, but 80 from the command line or typed over the same 80 must fail, as 81
  // does.
  const struct {
    const char* How;
    std::optional<uint16_t> Option;  // from the command line, or a choice the preferences kept
    const char* Typed;
    bool Moves;
  } cases[] = {
      {"the default", std::nullopt, nullptr, true},
      {"port 80 from the command line", 80, nullptr, false},
      {"the default typed in", std::nullopt, "80", false},
      {"another port typed in", std::nullopt, "81", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    TUserFolder user;
    TProgramOptions options = TWindowFixture::Options(false);
    options.Port = c.Option;
    TWindowOptions window;
    // The tray is needed because its tooltip is checked below, both while listening and after
    // Stop.
    window.TrayAvailable = true;
    TFakeDialogs dialogs;
    TForm1 w(options, &dialogs, window);
    w.SettingsPage().SetLocalAddresses([] { return std::vector<TLocalAddress>{{"192.0.2.7", "eth0"}}; });
    if (c.Typed) {
      // Real key presses, so that the field sees an edit by the user. The old text is selected
      // first and thus replaced; otherwise the digits would be added to it. Typing 80 over 80
      // leaves the same text, so the edit itself must be noticed.
      w.SettingsPage().PortField()->selectAll();
      QTest::keyClicks(w.SettingsPage().PortField(), c.Typed);
    }
    // Made after the window, so that the start is what runs without the privilege, and destroyed
    // before it at the end of each round.
    TWithoutBindPrivilege unprivileged;
    ASSERT_TRUE(unprivileged.Lowered);
    QTest::mouseClick(w.SettingsPage().StartButton(), Qt::LeftButton);
    if (!c.Moves) {
      ASSERT_EQ(dialogs.Errors.size(), 1);
      const QString text = dialogs.Errors[0];
      EXPECT_TRUE(text.startsWith(QString::fromLatin1(ServerStartFailedText) + "\n\nCould not listen on port " +
                                  (c.Typed ? c.Typed : "80") + ": Permission denied\n\nPorts below "))
          << text.toStdString();
      EXPECT_TRUE(text.contains(" need a privilege on Linux: use a port of ")) << text.toStdString();
      EXPECT_TRUE(text.contains("grant it once: sudo setcap cap_net_bind_service=+ep ")) << text.toStdString();
      EXPECT_FALSE(w.Core->ServerRunning(TClientType::InternetBrowser));
      // A chosen port stays in the field after the failure, unlike the default, which is replaced
      // by the port actually used.
      EXPECT_EQ(w.SettingsPage().PortText(), c.Typed ? c.Typed : "80");
      continue;
    }
    // Twice: a second start tries the default again, and moves the same way.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      ASSERT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join(';').toStdString();
      ASSERT_TRUE(w.Core->ServerRunning(TClientType::InternetBrowser));
      const quint16 port = w.Core->ServerPort(TClientType::InternetBrowser);
      EXPECT_GE(port, 8080);
      EXPECT_LE(port, 8099);
      const QString url = QStringLiteral("http://192.0.2.7:%1").arg(port);
      EXPECT_EQ(w.SettingsPage().PortText(), QString::number(port));
      EXPECT_EQ(w.SettingsPage().AddressText(), url);
      w.ApplicationIdle();
      ASSERT_NE(w.Tray(), nullptr);
      EXPECT_EQ(w.Tray()->Icon()->toolTip(), "Kestrova: listening at " + url);
      QTRY_VERIFY2(w.SettingsPage().StatusText().contains(
                       QStringLiteral("Port 80 needs a privilege on Linux; listening on %1 instead. For port 80, grant "
                                      "it once: sudo setcap cap_net_bind_service=+ep ")
                           .arg(port)),
                   qPrintable(w.SettingsPage().StatusText()));
      // A real request shows that something serves the advertised port, beyond the core's own word
      // that it is running.
      EXPECT_EQ(StatusOf(port, "/jquery.min.js"), "HTTP/1.1 200 OK");
      QTest::mouseClick(w.SettingsPage().StopButton(), Qt::LeftButton);
      // Updates the tooltip and lets Start be clicked again for the next pass.
      w.ApplicationIdle();
      EXPECT_EQ(w.Tray()->Icon()->toolTip(), "Kestrova: stopped");
      QTest::mouseClick(w.SettingsPage().StartButton(), Qt::LeftButton);
    }
  }
}

}  // namespace
}  // namespace kestrova
