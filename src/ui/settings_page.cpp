/*
 * Builds the settings page and links its controls to the program core: user actions become calls
 * on the core, and the core's state comes back as text, lists and enabled or greyed controls. The
 * constructor makes the groups, places them, connects them, and only then applies the start
 * options and begins reporting choices, so the program's own initial settings are not taken for
 * the user's. Client type, port text and media folder are read from the controls themselves, with
 * UnchosenPortText telling a port the program filled in from one the user picked. Console events
 * can arrive on other threads and are queued to the page's thread before a widget is touched.
 * ShowPairingWindow redraws the pairing state and decides whether the one-second timer runs.
 */
#include "ui/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "system/autostart.h"
#include "system/program_file.h"
#include "ui/app_style.h"
#include "ui/cube_view.h"
#include "ui/greyed_reason.h"
#include "ui/side_menu.h"

namespace kestrova {

namespace {

// A percent typed with up to two decimals; whole ones show without them ("10", "12.5").
class TPercentBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  // Formats with the full number of decimals first and then strips what is not needed: with two
  // decimals 12.50 becomes "12.5", and 10.00 becomes "10." and then "10".
  QString textFromValue(double value) const override {
    QString text = locale().toString(value, 'f', decimals());
    const QString point = locale().decimalPoint();
    // Without a decimal point the zeros at the end belong to the whole number, and the loop below
    // would turn "10" into "1".
    if (!text.contains(point)) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // The point is a string of the locale, so its own length is cut instead of one character.
    if (text.endsWith(point)) text.chop(point.size());
    return text;
  }
};

// Controls on one line are this high.
constexpr int LineHeight = 22;

// A group whose parts stand one below the other, with the room given around them; the groups of
// the page keep at least their designed size.
QVBoxLayout* Column(QGroupBox* group, int left, int top, int right, int bottom, QSize designed) {
  // Only a minimum is set, so a group can still grow with its contents or its neighbours. Layout
  // spacing is zero because the builders state each gap with addSpacing; a default spacing would
  // add to those gaps.
  group->setMinimumSize(designed);
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(left, top, right, bottom);
  layout->setSpacing(0);
  return layout;
}

// A line of parts from the left, each after the room given before it; the rest of the line stays
// empty.
QHBoxLayout* Line(QBoxLayout* column, std::initializer_list<std::pair<int, QWidget*>> parts) {
  // The line has no parent until addLayout hands it to the column, which then owns it. It is
  // returned so that the caller can still adjust a part, as BuildServerGroup does to align the
  // lamp.
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  for (const auto& [before, part] : parts) {
    if (before > 0) line->addSpacing(before);
    line->addWidget(part);
  }
  // The stretch takes the surplus width; without it the parts would be spread or widened to fill
  // the line.
  line->addStretch(1);
  column->addLayout(line);
  return line;
}

// Gives a widget a minimum width and a fixed height and returns it with its own type, so that
// creating, sizing and assigning to a typed member fit in one expression.
template <class T>
T* Sized(T* widget, int width, int height = LineHeight) {
  widget->setMinimumWidth(width);
  widget->setFixedHeight(height);
  return widget;
}

// A caption as high as its text, at least as wide as given.
QLabel* Caption(const QString& text, int width = 0) {
  auto* caption = new QLabel(text);
  caption->setMinimumWidth(width);
  return caption;
}

// A caption on a line with fields, its text level with theirs.
QLabel* Beside(const QString& text, int width) {
  // The height is that of a field, LineHeight, and the uneven margins shift the centred text
  // slightly down to meet the text inside the fields.
  QLabel* caption = Sized(new QLabel(text), width);
  caption->setContentsMargins(0, 2, 0, 1);
  return caption;
}

// A field with its caption above it, the room given between them.
QWidget* Captioned(const QString& caption, int gap, QWidget* field) {
  // Line takes widgets and not layouts, so the caption and the field are wrapped in a plain widget
  // that can stand on a line as one part.
  auto* both = new QWidget;
  auto* layout = new QVBoxLayout(both);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Caption(caption));
  layout->addSpacing(gap);
  layout->addWidget(field);
  return both;
}

// Turns the port box's text into a port number or throws. The box's validator lets only digits
// through but checks no range, so this is where "" (not a number), "0" and "70000" are refused.
// The range check also keeps the cast from cutting off high bits. The error carries no advice, so
// ButtonStartClick shows just the reason.
uint16_t PortOf(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok);
  if (!ok || value == 0 || value > 65535)
    throw TServerStartError("The port \"" + text.toStdString() + "\" is not a whole number from 1 to 65535", {});
  return static_cast<uint16_t>(value);
}

}  // namespace

// The order of the calls matters. All builders run before LayOutGroups and Connect, which use the
// controls they made. WatchConsoles creates the timer that ShowPairingWindow needs.
// RememberChoices comes last, so that neither the core's values nor the start options are emitted
// as choices. The core and the dialogs are kept as pointers and not owned, so both must outlive
// the page.
TSettingsPage::TSettingsPage(TProgramCore& core, IUserDialogs& dialogs, const TProgramOptions& options,
                             const TWindowOptions& window, QWidget* parent)
    : QWidget(parent), Core(&core), Dialogs(&dialogs), Options(options), WindowOptions(window) {
  setObjectName("TabItemSettings");
  BuildServerGroup();
  BuildLeftColumn();
  BuildConfigurationGroup();
  BuildPointerGroup();
  BuildStartGroup();
  BuildConsolesGroup();
  BuildOutputsAndMessages();
  LayOutGroups();
  Connect();

  // The debug parts are hidden rather than left out, so LightLamp and ShowRequestMeanTime can
  // write to them without asking whether debugging is on.
  if (!Options.Debug) {
    Circle1->hide();
    GroupBoxDebugInfo->hide();
  }

  ShowOutputStatus();
  // The port text was set before its signal was connected, so the address lines have to be filled
  // once by hand.
  EditPortChangeTracking();
  WatchConsoles();
  ShowPairingWindow();
  RefreshConsoles();
  ApplyStartOptions();
  RememberChoices();
}

// Makes the file and debug groups, the cube and the version label. They have no parent yet;
// LayOutGroups places them in the page, which then owns them.
void TSettingsPage::BuildLeftColumn() {
  GroupBoxFile = new QGroupBox("File");
  QVBoxLayout* file = Column(GroupBoxFile, 15, 15, 15, 10, {265, 57});
  ButtonLoadSettings = Sized(new QPushButton("Load"), 80);
  ButtonLoadSettings->setObjectName("ButtonLoadSettings");
  ButtonSaveSettings = Sized(new QPushButton("Save"), 80);
  ButtonSaveSettings->setObjectName("ButtonSaveSettings");
  Line(file, {{0, ButtonLoadSettings}, {8, ButtonSaveSettings}});

  GroupBoxDebugInfo = new QGroupBox("Debug Info");
  QVBoxLayout* debug = Column(GroupBoxDebugInfo, 15, 11, 0, 14, {265, 57});
  EditHttpMeanTime = new QLineEdit("0.00");
  EditHttpMeanTime->setFixedSize(49, LineHeight);
  EditHttpMeanTime->setObjectName("EditHttpMeanTime");
  // Only the program writes here, through ShowRequestMeanTime; the text can still be selected and
  // copied.
  EditHttpMeanTime->setReadOnly(true);
  Line(debug, {{0, Beside("Request Mean Time:", 150)}, {10, EditHttpMeanTime}, {7, Beside("ms", 30)}});

  Viewport3D1 = new TCubeView;
  Viewport3D1->setObjectName("Viewport3D1");
  Viewport3D1->setFixedSize(265, 185);
  Viewport3D1->SetTexture(QImage(":/DATA_APPPNG"));
  LabelVersion = new QLabel(kestrova::VersionText());
  LabelVersion->setObjectName("LabelVersion");
  LabelVersion->setAlignment(Qt::AlignCenter);
  LabelVersion->setFixedHeight(15);
}

void TSettingsPage::LayOutGroups() {
  // The server and the file at the left with the cube and the version below them; to the right
  // the configuration, the pointer and the start choices, and below them the consoles beside the
  // outputs and messages. Room left over stays at the right and the bottom.
  auto* page = new QHBoxLayout(this);
  // The layout was created on the page itself, so each group added below, directly or through a
  // nested layout, becomes a child of the page and is deleted with it.
  page->setContentsMargins(8, 8, 8, 7);
  page->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(GroupBoxServer);
  left->addSpacing(8);
  left->addWidget(GroupBoxFile);
  left->addSpacing(8);
  left->addWidget(GroupBoxDebugInfo);
  // Spare height goes here, which keeps the cube and the version at the bottom of the column.
  left->addStretch(1);
  left->addWidget(Viewport3D1);
  left->addSpacing(1);
  left->addWidget(LabelVersion);
  page->addLayout(left);
  page->addSpacing(7);
  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  top->addWidget(GroupBoxConfiguration);
  top->addSpacing(8);
  top->addWidget(GroupBoxPointer);
  top->addSpacing(8);
  // This group is designed lower than its neighbours, 153 against 193, and the alignment keeps it
  // at its own height instead of stretching it to the row.
  top->addWidget(GroupBoxStart, 0, Qt::AlignTop);
  top->addStretch(1);
  right->addLayout(top);
  right->addSpacing(8);
  // The two rows come out almost equally wide at their minimum: 264 + 8 + 200 + 8 + 193 = 673
  // above and 380 + 8 + 289 = 677 here. A change to one group's width shifts that balance.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(0);
  // Aligned to the top for the same reason as the start group: its minimum of 290 is less than the
  // 190 + 8 + 152 = 350 of the two groups beside it.
  bottom->addWidget(GroupBoxConsoles, 0, Qt::AlignTop);
  bottom->addSpacing(8);
  auto* told = new QVBoxLayout;
  told->setSpacing(0);
  told->addWidget(GroupBoxOutputs);
  told->addSpacing(8);
  told->addWidget(GroupBoxMessages);
  told->addStretch(1);
  bottom->addLayout(told);
  bottom->addStretch(1);
  right->addLayout(bottom);
  right->addStretch(1);
  page->addLayout(right);
  page->addStretch(1);
}

void TSettingsPage::WatchConsoles() {
  // Pairing is told on connection and listening threads; the Consoles group shows it.
  TConsoleEvents events;
  // The window passed in is ignored. ShowPairingWindow asks the core again when the queued call
  // runs, so after several quick changes the label shows the latest state and not an outdated
  // copy.
  events.PairingChanged = [this](const TConsolePairing::TWindow&) {
    QMetaObject::invokeMethod(this, [this] { ShowPairingWindow(); }, Qt::QueuedConnection);
  };
  // The text is made here and captured by value, because the label is only a reference that need
  // not live until the queued call runs. The two callbacks below do the same.
  events.Paired = [this](const std::string& label) {
    const QString text = QStringLiteral("Paired the console at %1.").arg(QString::fromStdString(label));
    QMetaObject::invokeMethod(this, [this, text] { TellPairingNews(text); }, Qt::QueuedConnection);
  };
  events.WrongCode = [this](const std::string& address) {
    const QString text = QStringLiteral("Wrong pairing codes from %1.").arg(QString::fromStdString(address));
    QMetaObject::invokeMethod(this, [this, text] { TellPairingNews(text); }, Qt::QueuedConnection);
  };
  events.SenderApproved = [this](const std::string& address) {
    const QString text = QStringLiteral("Approved the console at %1.").arg(QString::fromStdString(address));
    QMetaObject::invokeMethod(
        this,
        [this, text] {
          // Clearing the end comes before ShowPairingWindow, which then shows the prompt again and
          // stops the timer if nothing else is counting down.
          SenderPairingEnd.reset();  // one console per opening
          TellPairingNews(text);
          ShowPairingWindow();
        },
        Qt::QueuedConnection);
  };
  // The list changes on connection and listening threads too (a pairing, an approval), and when
  // another program changes the file.
  events.ConsolesChanged = [this] { QMetaObject::invokeMethod(this, [this] { RefreshConsoles(); }, Qt::QueuedConnection); };
  // The message is emitted at once on the calling thread, while the question is queued because a
  // dialog may only be opened on the GUI thread. The address is copied into the queued call.
  events.SenderRefused = [this](const std::string& address) {
    Tell("Refused input from " + address + ", a console that is not approved.");
    QMetaObject::invokeMethod(this, [this, address] { AskToAllowSender(address); }, Qt::QueuedConnection);
  };
  // Everything the callbacks do to widgets is queued to the page, so it runs from the event loop
  // and not in the middle of the constructor.
  Core->SetConsoleEvents(std::move(events));
  PairingTimer = new QTimer(this);
  // The timer is only prepared here; ShowPairingWindow starts it while a pairing has an end and
  // stops it otherwise.
  PairingTimer->setInterval(1000);
  connect(PairingTimer, &QTimer::timeout, this, [this] { ShowPairingWindow(); });
}

void TSettingsPage::BuildServerGroup() {
  GroupBoxServer = new QGroupBox("Server");
  QVBoxLayout* server = Column(GroupBoxServer, 15, 15, 15, 15, {265, 193});
  ButtonStart = Sized(new QPushButton("Start"), 80);
  ButtonStart->setObjectName("ButtonStart");
  ButtonStop = Sized(new QPushButton("Stop"), 80);
  ButtonStop->setObjectName("ButtonStop");
  // A page starts out with the server stopped; from then on ShowServerRunning switches both
  // buttons together.
  ButtonStop->setEnabled(false);
  Circle1 = new TCircle(QColor(0xC0, 0xC0, 0xC0));
  Circle1->setObjectName("Circle1");
  Circle1->setFixedSize(20, 20);
  // The lamp is 20 high on a line of 22, so without the alignment it would sit centred and not
  // level with the buttons' lower edge.
  Line(server, {{0, ButtonStart}, {8, ButtonStop}, {32, Circle1}})->setAlignment(Circle1, Qt::AlignBottom);
  server->addSpacing(19);
  ComboBoxServerType = Sized(new QComboBox, 132);
  ComboBoxServerType->setObjectName("ComboBoxServerType");
  // The order counts: Homebrew() tests for index 1, and SetClientType and ApplyStartOptions set
  // it.
  ComboBoxServerType->addItems({"Internet Browser", "Homebrew"});
  ComboBoxServerType->setCurrentIndex(0);
  EditPort = Sized(new QLineEdit, 81);
  EditPort->setObjectName("EditPort");
  EditPort->setInputMethodHints(Qt::ImhDigitsOnly);
  // The pattern also accepts an empty box and numbers beyond the port range, so that the user can
  // clear the box and type freely. PortOf checks the range when the server starts.
  EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), EditPort));
  // Remembers the text the program itself put in the box. As long as the box still shows exactly
  // this text, PortChosen() says no and StartServer may leave the port to the core; typing in the
  // box clears it.
  UnchosenPortText = QString::number(DefaultPort(TClientType::InternetBrowser));
  EditPort->setText(*UnchosenPortText);
  Line(server, {{0, Captioned("Client Type:", 1, ComboBoxServerType)}, {20, Captioned("Port:", 1, EditPort)}});
  server->addSpacing(19);
  LabelURL = Caption("URL to use in the Wii U Internet Browser:");
  LabelURL->setStyleSheet("font-size: 11px;");
  LabelURL->setObjectName("LabelURL");
  server->addWidget(LabelURL);
  server->addSpacing(2);
  MemoURL = new QPlainTextEdit;
  MemoURL->setObjectName("MemoURL");
  MemoURL->setReadOnly(true);
  MemoURL->setMinimumSize(233, 41);  // two lines; more scroll
  MemoURL->setMaximumHeight(41);
  server->addWidget(MemoURL);
  server->addStretch(1);
}

void TSettingsPage::BuildConfigurationGroup() {
  GroupBoxConfiguration = new QGroupBox("Configuration");
  QVBoxLayout* configuration = Column(GroupBoxConfiguration, 15, 16, 14, 11, {264, 193});
  configuration->addWidget(Caption("Media Folder:"));
  configuration->addSpacing(4);
  EditVideoFolder = Sized(new QLineEdit, 169);
  EditVideoFolder->setObjectName("EditVideoFolder");
  EditVideoFolder->setReadOnly(true);
  ButtonBrowseVideo = Sized(new QPushButton("..."), 49);
  ButtonBrowseVideo->setObjectName("ButtonBrowseVideo");
  Line(configuration, {{0, EditVideoFolder}, {7, ButtonBrowseVideo}});
  configuration->addSpacing(18);
  configuration->addWidget(Caption("Mouse Speed:"));
  configuration->addSpacing(4);
  TrackBarMouseSpeed = Sized(new QSlider(Qt::Horizontal), 233, 19);
  TrackBarMouseSpeed->setObjectName("TrackBarMouseSpeed");
  // The range is set before Connect sets the core's value; in the other order the slider's default
  // range would clamp it.
  TrackBarMouseSpeed->setRange(TMouseSpeed::Minimum, TMouseSpeed::Maximum);
  configuration->addWidget(TrackBarMouseSpeed);
  configuration->addSpacing(17);
  configuration->addWidget(Caption("Stick Dead Zone:"));
  configuration->addSpacing(8);
  // The percent box type drops the trailing zeros that a plain spin box would show for its two
  // decimals.
  SpinBoxStickDeadZone = Sized(new TPercentBox, 169);
  SpinBoxStickDeadZone->setObjectName("SpinBoxStickDeadZone");
  SpinBoxStickDeadZone->setButtonSymbols(QAbstractSpinBox::NoButtons);
  SpinBoxStickDeadZone->setDecimals(2);
  SpinBoxStickDeadZone->setRange(0, 100);
  SpinBoxStickDeadZone->setToolTip("How far a stick must move from its centre, in percent of its way, before it counts "
                                   "as pushed; for example 12.5");
  Line(configuration, {{0, SpinBoxStickDeadZone}, {8, Beside("%", 20)}});
  configuration->addStretch(1);
}

void TSettingsPage::BuildPointerGroup() {
  GroupBoxPointer = new QGroupBox("Pointer");
  QVBoxLayout* pointer = Column(GroupBoxPointer, 15, 16, 14, 11, {200, 193});
  pointer->addWidget(Caption("Curve:"));
  pointer->addSpacing(4);
  ComboBoxPointerCurve = Sized(new QComboBox, 169);
  ComboBoxPointerCurve->setObjectName("ComboBoxPointerCurve");
  // The index is cast to TPointerCurve and back in Connect and RememberChoices, so these entries
  // must stay in the order of that enumeration.
  ComboBoxPointerCurve->addItems({"Linear", "Quadratic", "Cubic"});
  ComboBoxPointerCurve->setToolTip("Quadratic and Cubic move slower near the stick's centre for fine aiming; full "
                                   "deflection keeps the mouse speed.");
  Line(pointer, {{0, ComboBoxPointerCurve}});
  pointer->addSpacing(34);
  CheckBoxPointerSmoothing = Sized(new QCheckBox("Smooth motion"), 169);
  CheckBoxPointerSmoothing->setObjectName("CheckBoxPointerSmoothing");
  CheckBoxPointerSmoothing->setToolTip("Glides the pointer between the console's messages instead of moving it once "
                                       "per message.");
  Line(pointer, {{0, CheckBoxPointerSmoothing}});
  pointer->addStretch(1);
}

void TSettingsPage::BuildStartGroup() {
  GroupBoxStart = new QGroupBox("Start and Close");
  QVBoxLayout* start = Column(GroupBoxStart, 15, 15, 6, 10, {193, 153});
  CheckBoxStartServer = Sized(new QCheckBox("Start the server"), 170);
  CheckBoxStartServer->setObjectName("CheckBoxStartServer");
  CheckBoxStartServer->setToolTip("Starts the server as soon as Kestrova opens, with the last client type and port");
  // The boxes of this group get their state before Connect and RememberChoices attach handlers, so
  // showing the stored state neither emits a choice nor changes the autostart entry.
  CheckBoxStartServer->setChecked(WindowOptions.StartServer);
  CheckBoxStartMinimised = Sized(new QCheckBox("Open in the tray"), 170);
  CheckBoxStartMinimised->setObjectName("CheckBoxStartMinimised");
  CheckBoxStartMinimised->setToolTip("Opens only the tray icon; its menu shows the window");
  CheckBoxStartMinimised->setChecked(WindowOptions.StartMinimised);
  CheckBoxCloseToTray = Sized(new QCheckBox("Close to the tray"), 170);
  CheckBoxCloseToTray->setObjectName("CheckBoxCloseToTray");
  CheckBoxCloseToTray->setToolTip("Closing the window keeps Kestrova running in the tray; its menu quits");
  CheckBoxCloseToTray->setChecked(WindowOptions.CloseToTray);
  CheckBoxAutostart = Sized(new QCheckBox(QString::fromStdString(AutostartCaption())), 170);
  CheckBoxAutostart->setObjectName("CheckBoxAutostart");
  CheckBoxAutostart->setToolTip("Starts Kestrova when you sign in; with \"Open in the tray\" it waits there");
  // Read from the system and not from the window options, so the box is right even when the entry
  // was changed outside the program.
  CheckBoxAutostart->setChecked(AutostartStarts(ProgramFile()));
  for (QCheckBox* box : {CheckBoxStartServer, CheckBoxStartMinimised, CheckBoxCloseToTray, CheckBoxAutostart}) {
    // The gap stands before each box but the first, which begins at the group's own margin.
    if (box != CheckBoxStartServer) start->addSpacing(10);
    Line(start, {{0, box}});
  }
  start->addStretch(1);
}

void TSettingsPage::BuildConsolesGroup() {
  GroupBoxConsoles = new QGroupBox("Consoles");
  QVBoxLayout* consoles = Column(GroupBoxConsoles, 15, 13, 15, 7, {380, 290});
  CheckBoxAnyConsole = Sized(new QCheckBox("Accept any console on the local network"), 348, 20);
  CheckBoxAnyConsole->setObjectName("CheckBoxAnyConsole");
  consoles->addWidget(CheckBoxAnyConsole);
  consoles->addSpacing(8);
  // A new console pairs only after the user asked for it here; the code and what happened show below.
  ButtonPairConsole = Sized(new QPushButton(QStringLiteral("Pair a console…")), 120, 24);
  ButtonPairConsole->setObjectName("ButtonPairConsole");
  Line(consoles, {{0, ButtonPairConsole}});
  consoles->addSpacing(6);
  LabelPairingCode = new QLabel;
  LabelPairingCode->setObjectName("LabelPairingCode");
  // Rich text is needed for the large code that ShowPairingWindow writes with a span; plain text
  // would show the tags.
  LabelPairingCode->setTextFormat(Qt::RichText);
  LabelPairingCode->setWordWrap(true);
  LabelPairingCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelPairingCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelPairingCode->setMinimumSize(348, 48);
  consoles->addWidget(LabelPairingCode);
  consoles->addSpacing(2);
  LabelPairingNews = new QLabel;
  LabelPairingNews->setObjectName("LabelPairingNews");
  LabelPairingNews->setStyleSheet("font-size: 11px;");
  LabelPairingNews->setMinimumHeight(17);
  consoles->addWidget(LabelPairingNews);
  consoles->addSpacing(8);
  consoles->addWidget(Caption("Paired and approved consoles:", 348));
  consoles->addSpacing(3);
  ListBoxConsoles = new QListWidget;
  ListBoxConsoles->setObjectName("ListBoxConsoles");
  // Minimum and maximum height are equal, so the list scrolls instead of pushing the button below
  // it down as consoles are added.
  ListBoxConsoles->setMinimumSize(348, 82);
  ListBoxConsoles->setMaximumHeight(82);
  consoles->addWidget(ListBoxConsoles);
  consoles->addSpacing(6);
  ButtonRemoveConsole = Sized(new QPushButton("Remove"), 80);
  ButtonRemoveConsole->setObjectName("ButtonRemoveConsole");
  Line(consoles, {{0, ButtonRemoveConsole}});
  consoles->addStretch(1);
}

void TSettingsPage::BuildOutputsAndMessages() {
  // Beside the consoles, below the start choices: what can be sent, and what was told.
  GroupBoxOutputs = new QGroupBox("Outputs");
  GroupBoxOutputs->setMinimumSize(289, 190);
  // Each line takes the height its text needs: a missing driver's advice wraps.
  auto* outputLines = new QVBoxLayout(GroupBoxOutputs);
  outputLines->setContentsMargins(12, 20, 8, 6);
  outputLines->setSpacing(6);
  // ShowOutputStatus fills these labels by position, so the number made here is also the largest
  // number of outputs shown.
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(GroupBoxOutputs);
    // With this policy a label's height stops at what its wrapped text needs, and the stretch at
    // the end takes the rest; otherwise the labels would share the spare height and drift apart.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outputLines->addWidget(label);
    label->setObjectName(QStringLiteral("LabelOutput%1").arg(i + 1));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelOutputs.push_back(label);
  }
  outputLines->addStretch(1);

  GroupBoxMessages = new QGroupBox("Messages");
  QVBoxLayout* messages = Column(GroupBoxMessages, 11, 13, 8, 7, {289, 152});
  LabelStatus = new QLabel;
  LabelStatus->setObjectName("LabelStatus");
  LabelStatus->setWordWrap(true);
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The fixed height keeps the list below in place, at the price of cutting a long message;
  // ShowMessages puts the whole text in the tooltip.
  LabelStatus->setFixedHeight(44);
  LabelStatus->setMinimumWidth(268);
  messages->addWidget(LabelStatus);
  messages->addSpacing(4);
  ListBoxMessages = new QListWidget;
  ListBoxMessages->setObjectName("ListBoxMessages");
  ListBoxMessages->setStyleSheet("font-size: 11px;");
  ListBoxMessages->setMinimumSize(268, 74);
  ListBoxMessages->setMaximumHeight(74);
  messages->addWidget(ListBoxMessages);
  messages->addStretch(1);
}

void TSettingsPage::Connect() {
  // The core's values, as the controls hold them (the box keeps two decimals).
  connect(ComboBoxPointerCurve, &QComboBox::currentIndexChanged, this,
          [this](int index) { Core->SetPointerCurve(static_cast<TPointerCurve>(index)); });
  // These handlers are connected before the controls get the core's values below. A value the
  // control rounds thus goes back to the core as shown: 12.346 percent becomes 12.35 in both.
  connect(CheckBoxPointerSmoothing, &QCheckBox::toggled, this, [this](bool on) { Core->SetPointerSmoothing(on); });
  connect(TrackBarMouseSpeed, &QSlider::valueChanged, this, [this](int value) { Core->SetMouseSpeed(value); });
  connect(SpinBoxStickDeadZone, &QDoubleSpinBox::valueChanged, this,
          [this](double percent) { Core->SetDeadZonePercent(percent); });
  ComboBoxPointerCurve->setCurrentIndex(static_cast<int>(Core->PointerCurve()));
  CheckBoxPointerSmoothing->setChecked(Core->PointerSmoothing());
  TrackBarMouseSpeed->setValue(Core->MouseSpeed());
  SpinBoxStickDeadZone->setValue(Core->DeadZonePercent());
  connect(CheckBoxAnyConsole, &QCheckBox::toggled, this, [this] { CheckBoxAnyConsoleChange(); });
  connect(ButtonRemoveConsole, &QPushButton::clicked, this, [this] { ButtonRemoveConsoleClick(); });
  connect(ButtonPairConsole, &QPushButton::clicked, this, [this] { ButtonPairConsoleClick(); });
  connect(ButtonBrowseVideo, &QPushButton::clicked, this, [this] { ButtonBrowseVideoClick(); });
  connect(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
  connect(ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
  connect(ComboBoxServerType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxServerTypeChange(); });
  // textChanged also fires when the program sets the text, so the address lines follow a default
  // or moved port too. The next connection uses textEdited, which fires only for the user's
  // typing; with textChanged there, StartServer and a change of client type would mark their own
  // port as chosen.
  connect(EditPort, &QLineEdit::textChanged, this, [this] { EditPortChangeTracking(); });
  // Typed, even when it is the default: a choice, which fails rather than moves.
  connect(EditPort, &QLineEdit::textEdited, this, [this] { UnchosenPortText.reset(); });
  // Connected only after BuildStartGroup has set the box, so opening the page does not write or
  // remove the autostart entry.
  connect(CheckBoxAutostart, &QCheckBox::toggled, this, [this](bool on) { CheckBoxAutostartChange(on); });

  // What a greyed control says instead of its own tooltip.
  const QString running = QStringLiteral("The server is running");
  ExplainWhenGreyed(ButtonStart, running + QStringLiteral("; Stop ends it."));
  ExplainWhenGreyed(ButtonStop, QStringLiteral("The server is not running."));
  ExplainWhenGreyed(ComboBoxServerType,
                    running + QStringLiteral(" for this client type; stop it to choose the other."));
  ExplainWhenGreyed(EditPort, running + QStringLiteral(" on this port; stop it to choose another."));
  ExplainWhenGreyed(SpinBoxStickDeadZone,
                    running + QStringLiteral(" and the controllers took this dead zone at Start; stop it to change it."));
  // The label and the button share one reason because CheckBoxAnyConsoleChange greys them
  // together.
  ExplainWhenGreyed(LabelPairingCode, AnyConsoleText);
  ExplainWhenGreyed(ButtonPairConsole, AnyConsoleText);
  ExplainWhenGreyed(ButtonRemoveConsole,
                    QStringLiteral("No console is paired or approved, so there is none to remove."));
  ExplainWhenGreyed(CheckBoxStartMinimised,
                    QStringLiteral("This desktop has no system tray, so Kestrova cannot wait there."));
  ExplainWhenGreyed(CheckBoxCloseToTray,
                    QStringLiteral("This desktop has no system tray, so closing the window ends Kestrova."));
}

// Only emits the signal. The page's own list is not touched here; ShowMessages fills it from the
// messages it is given.
void TSettingsPage::Tell(const std::string& text) { emit Message(QString::fromStdString(text)); }

// --- Server control ------------------------------------------------------------------------

bool TSettingsPage::Homebrew() const { return ComboBoxServerType->currentIndex() == 1; }

// A real change of the index runs ComboBoxServerTypeChange, which replaces the port with the new
// type's default. To set both, call this before SetPort.
void TSettingsPage::SetClientType(TClientType client) {
  ComboBoxServerType->setCurrentIndex(client == TClientType::Homebrew ? 1 : 0);
}

QString TSettingsPage::PortText() const { return EditPort->text(); }

// Setting the text does not count as typing, so UnchosenPortText stays. PortChosen then goes by
// the comparison: with "9000" filled in by the program, setting "9001" is a choice and setting
// "9000" again is not.
void TSettingsPage::SetPort(const QString& text) { EditPort->setText(text); }

// A port counts as chosen once the user has typed in the box or when its text differs from what
// the program put there.
bool TSettingsPage::PortChosen() const { return !UnchosenPortText || EditPort->text() != *UnchosenPortText; }

QString TSettingsPage::AddressText() const { return MemoURL->toPlainText(); }

QString TSettingsPage::AddressCaption() const { return LabelURL->text(); }

void TSettingsPage::SetLocalAddresses(std::function<std::vector<TLocalAddress>()> addresses) {
  LocalAddresses = std::move(addresses);
  // The lines on show came from the previous source, so they are rebuilt at once.
  EditPortChangeTracking();
}

void TSettingsPage::LightLamp() { Circle1->SetColour(QColor::fromRgba(0xFF008000)); }

// Starts the server for the client type and port on the page. PortOf throws before the core is
// called when a chosen port is not valid, so a caller must be ready for TServerStartError, as
// ButtonStartClick is.
void TSettingsPage::StartServer() {
  const TClientType client = ClientType();
  // Unchosen, the box may still show where an earlier start moved: each start tries the default.
  const bool chosen = PortChosen();
  const TServerStart server = Core->StartServer(client, chosen ? PortOf(EditPort->text()) : DefaultPort(client), chosen);
  if (server.Note.empty()) return;
  // Recorded before the box is changed, so that the port the core reports still counts as the
  // program's own. If "9001" is written here, the next start finds it unchosen and asks for the
  // default again. Setting the text also renews the address lines.
  UnchosenPortText = QString::number(server.Port);
  EditPort->setText(*UnchosenPortText);
  emit Notice(QString::fromStdString(server.Note));
}

// A port refused by PortOf takes the same path as a TServerStartError from the core: it goes to
// the messages and into one dialog.
void TSettingsPage::ButtonStartClick() {
  try {
    StartServer();
  } catch (const TServerStartError& e) {
    // The fixed line, why, and what to do when the system says more than "try another port" (a
    // port that needs a privilege).
    Tell(std::string("The server could not be started: ") + e.what());
    QString text = QString::fromLatin1(ServerStartFailedText) + QStringLiteral("\n\n") + QString::fromStdString(e.what());
    // Advice is optional, and without this test an empty message and two stray line breaks would
    // appear.
    if (!e.Advice.empty()) {
      Tell(e.Advice);
      text += QStringLiteral("\n\n") + QString::fromStdString(e.Advice);
    }
    Dialogs->ShowError(window(), text);
  }
}

// The type can be read from the box because ShowServerRunning greys it while the server runs, so
// it still names the server that was started.
void TSettingsPage::ButtonStopClick() { Core->StopServer(ClientType()); }

// Switching the client type puts that type's default port in the box and marks it as unchosen, so
// a port typed for the other type is dropped. The pairing text changes too, since the two types
// pair in different ways.
void TSettingsPage::ComboBoxServerTypeChange() {
  ShowPairingWindow();
  LabelURL->setText(Homebrew() ? QStringLiteral("IP address to use in the homebrew:")
                               : QStringLiteral("URL to use in the Wii U Internet Browser:"));
  UnchosenPortText = QString::number(DefaultPort(ClientType()));
  EditPort->setText(*UnchosenPortText);
  // The lines change with the client type even when the port text stays the same.
  EditPortChangeTracking();
}

void TSettingsPage::EditPortChangeTracking() {
  // The list is rebuilt on every keystroke, so half-typed text must still give one. An empty box
  // fails the conversion and "70000" exceeds 65535; both fall back to the browser's default port
  // here, while PortOf refuses them at Start.
  bool ok = false;
  const uint port = EditPort->text().toUInt(&ok);
  const auto lines = ClientAddressList(ClientType(), LocalAddresses(),
                                       ok && port <= 65535 ? static_cast<uint16_t>(port) : DefaultPort(TClientType::InternetBrowser));
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  MemoURL->setPlainText(text.join(QLatin1Char('\n')));
  // value(0) gives an empty string when there are no lines, where indexing an empty list would be
  // out of bounds.
  emit AddressChanged(text.value(0));
}

bool TSettingsPage::ServerActive() const { return Core->ServerRunning(ClientType()); }

// Sets the page to a running or stopped server. The client type has to stay locked while it runs,
// because ButtonStopClick and ServerActive ask the core about whichever type the box shows.
void TSettingsPage::ShowServerRunning(bool running) {
  ButtonStart->setEnabled(!running);
  ButtonStop->setEnabled(running);
  EditPort->setEnabled(!running);
  ComboBoxServerType->setEnabled(!running);
  SpinBoxStickDeadZone->setEnabled(!running);
}

// --- Consoles ------------------------------------------------------------------------------

void TSettingsPage::RefreshConsoles() {
  // Read before clear(), which resets the current row to -1.
  const int row = ListBoxConsoles->currentRow();
  ListBoxConsoles->clear();
  for (const TApprovedConsole& console : Core->Consoles()) {
    const bool browser = console.Kind == TApprovedConsole::TKind::Browser;
    // Takes the first ten characters, the day without the time; a shorter text is used whole.
    const QString date = QString::fromStdString(console.Approved.substr(0, 10));
    ListBoxConsoles->addItem(QString::fromStdString(console.Label) + (browser ? QStringLiteral(", browser") : QStringLiteral(", homebrew")) +
                             QStringLiteral(", since ") + date);
  }
  // Keeps the selection near where it was. With three rows and the last one, row 2, removed,
  // min(2, 1) selects row 1. With no selection or an empty list the result is -1, which selects
  // nothing.
  ListBoxConsoles->setCurrentRow(std::min(row, ListBoxConsoles->count() - 1));
  ButtonRemoveConsole->setEnabled(ListBoxConsoles->count() > 0);
}

void TSettingsPage::ButtonRemoveConsoleClick() {
  // The row doubles as the index for RemoveConsole, so RefreshConsoles must keep one row for each
  // console in the core's order, without sorting or filtering.
  const int row = ListBoxConsoles->currentRow();
  if (row < 0) return;
  try {
    Core->RemoveConsole(static_cast<size_t>(row));
  } catch (const std::exception& e) {
    Dialogs->ShowError(window(), QString::fromStdString(e.what()));
  }
  // Runs after a failure as well, so the list shows what the core holds and not what was
  // attempted.
  RefreshConsoles();
}

void TSettingsPage::CheckBoxAnyConsoleChange() {
  // The box states the opposite of the core's setting: ticked means that pairing is not required,
  // and the pairing code and button are greyed as pointless.
  const bool any = CheckBoxAnyConsole->isChecked();
  Core->SetPairingRequired(!any);
  LabelPairingCode->setEnabled(!any);
  ButtonPairConsole->setEnabled(!any);
  emit AnyConsoleChanged(any);
}

bool TSettingsPage::AnyConsole() const { return CheckBoxAnyConsole->isChecked(); }

void TSettingsPage::AskToAllowSender(const std::string& address) {
  const QString text = QStringLiteral("A console at %1 is sending input. Allow it?").arg(QString::fromStdString(address));
  // A No ends here without telling the core anything.
  if (!Dialogs->AskYesNo(window(), text)) return;
  try {
    Core->ApproveSender(address);
  } catch (const std::exception& e) {
    Dialogs->ShowError(window(), QString::fromStdString(e.what()));
  }
  RefreshConsoles();
}

void TSettingsPage::ButtonPairConsoleClick() {
  const auto end = Core->OpenPairing(ClientType());
  // Only the homebrew type keeps the end on the page; for a browser the end comes with the window
  // that Core->PairingWindow returns.
  if (Homebrew()) SenderPairingEnd = end;
  ShowPairingWindow();
}

// Redraws the pairing label from the current state and starts or stops the countdown. It runs on
// each timer tick and after anything that may change the state: a pairing event, the button or
// another client type. It can be called any number of times.
void TSettingsPage::ShowPairingWindow() {
  if (!PairingTimer) return;  // not built yet
  using namespace std::chrono;
  const auto now = steady_clock::now();
  // A homebrew opening has no window in the core to consult here, so the page ends it itself once
  // its time is reached.
  if (SenderPairingEnd && now >= *SenderPairingEnd) SenderPairingEnd.reset();
  // Also closes a browser window whose time is up.
  const TConsolePairing::TWindow window = Core->PairingWindow(now);
  const auto left = [now](steady_clock::time_point end) {
    // Rounding up keeps the last moment visible: 0.3 seconds left shows as 0:01, and 0:00 appears
    // only when the time is up. The lower bound of 0 covers an end that has just passed.
    const long long s = std::max<long long>(0, std::chrono::ceil<seconds>(end - now).count());
    // Seconds are padded to two digits, so 65 seconds read "1:05" and not "1:5".
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  };
  QString text;
  if (Homebrew())
    text = SenderPairingEnd
               ? QStringLiteral("Pairing is open for %1: the first new console that sends is approved.").arg(left(*SenderPairingEnd))
               : QStringLiteral("Click “Pair a console…”, then send from the new console.");
  else if (!window.Open)
    text = QStringLiteral("Pairing is closed. Click “Pair a console…” to pair a new console.");
  else
    // The code is what the user reads off and types on the console: large, on a line of its own.
    text = QStringLiteral("Pairing code: <span style=\"font-size:20px; font-weight:bold\">%1</span><br>(%2)")
               .arg(QString::fromStdString(GroupedCode(window.Code)),
                    window.End ? QStringLiteral("open for %1").arg(left(*window.End)) : QStringLiteral("open until a console pairs"));
  LabelPairingCode->setText(text);
  // Counts for both kinds of pairing, whichever client type is on show, because the tick is also
  // what closes an expired window. A window without an end has nothing to count down, so it needs
  // no timer.
  const bool counting = window.End.has_value() || SenderPairingEnd.has_value();
  // Starting a timer that already runs would begin its interval anew, and frequent calls from
  // elsewhere could keep delaying the tick.
  if (counting && !PairingTimer->isActive())
    PairingTimer->start();
  else if (!counting)
    PairingTimer->stop();
}

bool TSettingsPage::PairingCountsDown() const { return PairingTimer->isActive(); }

void TSettingsPage::TellPairingNews(const QString& text) {
  // The label keeps just the latest news, so it carries the time; the notice is sent without it.
  LabelPairingNews->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(": ") + text);
  emit Notice(text);
}

// --- Outputs and messages --------------------------------------------------------------------

void TSettingsPage::ShowOutputStatus() {
  const std::vector<TOutputStatus> outputs = Core->OutputStatus();
  // Goes through the labels and not the outputs, so a label left over from a longer list is
  // cleared instead of showing an old state.
  for (size_t i = 0; i < LabelOutputs.size(); ++i) {
    QLabel* label = LabelOutputs[i];
    if (i >= outputs.size()) {
      label->clear();
      continue;
    }
    const TOutputStatus& output = outputs[i];
    // The label shows rich text, so the core's texts are escaped; a "<" in one would otherwise be
    // read as markup. Passing all three to a single arg call also keeps a "%2" inside a text from
    // being replaced.
    QString text = QStringLiteral("<b>%1</b>: <span style=\"color:%2\">%3</span>")
                       .arg(QString::fromStdString(output.Output).toHtmlEscaped(),
                            output.Ready ? QStringLiteral("#2e7d32") : QStringLiteral("#c45100"),
                            QString::fromStdString(output.State).toHtmlEscaped());
    if (!output.Advice.empty())
      text += QStringLiteral("<br><span style=\"font-size:11px\">%1.</span>")
                  .arg(QString::fromStdString(output.Advice).toHtmlEscaped());
    label->setText(text);
    label->setProperty("ready", output.Ready);
  }
}

// Splits the messages between two places: the first goes to the status label and the rest, from
// index 1, to the list. With three messages the list gets two rows; with none the label says so
// and the list is empty.
void TSettingsPage::ShowMessages(const std::vector<TBoardMessage>& messages) {
  auto timed = [](const TBoardMessage& message) {
    // Cuts the time to whole seconds since the epoch, which QDateTime then shows as local time.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(message.Time.time_since_epoch()).count());
    return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + QString::fromStdString(message.Text);
  };
  if (messages.empty()) {
    LabelStatus->setText(QStringLiteral("Nothing to report."));
    LabelStatus->setToolTip({});
  } else {
    LabelStatus->setText(timed(messages.front()));
    // The tooltip holds the whole text without the time, since the label's fixed height can cut it
    // off.
    LabelStatus->setToolTip(QString::fromStdString(messages.front().Text));
  }
  ListBoxMessages->clear();
  for (size_t i = 1; i < messages.size(); ++i) {
    ListBoxMessages->addItem(timed(messages[i]));
    // The item just added is the last one, hence count() - 1.
    ListBoxMessages->item(ListBoxMessages->count() - 1)->setToolTip(QString::fromStdString(messages[i].Text));
  }
}

QString TSettingsPage::StatusText() const { return LabelStatus->text(); }

// --- Configuration, start and close ----------------------------------------------------------

void TSettingsPage::ButtonBrowseVideoClick() {
  const QString folder =
      Dialogs->ExistingDirectory(window(), QStringLiteral("Select media folder"), EditVideoFolder->text());
  // An empty answer means that the dialog was cancelled; the field and the core keep their folder.
  if (folder.isEmpty()) return;
  // The field must be set before MediaFolderChosen is emitted, because the handler in
  // RememberChoices reads the folder from the field and not from the signal.
  EditVideoFolder->setText(folder);
  Core->SetMediaFolder(QDir::toNativeSeparators(QDir(folder).absolutePath()).toStdString());
  emit MediaFolderChosen(QString::fromStdString(Core->MediaFolder()));
}

QString TSettingsPage::MediaFolder() const { return EditVideoFolder->text(); }

// Greys the two boxes without a tray but leaves their ticks, so CloseToTray() still returns the
// user's choice, not whether a tray exists.
void TSettingsPage::SetTrayAvailable(bool available) {
  CheckBoxStartMinimised->setEnabled(available);
  CheckBoxCloseToTray->setEnabled(available);
}

bool TSettingsPage::CloseToTray() const { return CheckBoxCloseToTray->isChecked(); }

void TSettingsPage::CheckBoxAutostartChange(bool on) {
  try {
    if (on)
      EnableAutostart(ProgramFile());
    else
      DisableAutostart();
  } catch (const std::exception& e) {
    Dialogs->ShowError(window(), QString::fromStdString(e.what()));
  }
  // The box shows what the system holds now, whatever happened.
  const QSignalBlocker quiet(CheckBoxAutostart);
  // The signal blocker matters when the change failed: ticking the box and then setting it back
  // would emit toggled(false), and this method would run again and call DisableAutostart.
  CheckBoxAutostart->setChecked(AutostartStarts(ProgramFile()));
}

void TSettingsPage::ApplyStartOptions() {
  // The client type goes first, because changing it writes that type's default port into the box
  // and would overwrite a port set earlier.
  ComboBoxServerType->setCurrentIndex(Options.Client == TClientType::Homebrew ? 1 : 0);
  if (Options.Port) {
    // A port given in the options counts as chosen even when it equals the default. Without one
    // the default stays in the box as unchosen.
    UnchosenPortText.reset();
    EditPort->setText(QString::number(*Options.Port));
  }
  // As the user chose it (the core keeps it with a trailing separator).
  EditVideoFolder->setText(QString::fromStdString(Options.MediaFolder));
}

void TSettingsPage::RememberChoices() {
  // Without preferences none of the handlers below is connected, so Chosen is not emitted at all.
  if (!WindowOptions.Preferences) return;
  // Handlers of one signal run in the order they were connected. ComboBoxServerTypeChange was
  // connected first, in Connect, so the box already holds the new type's default port when it is
  // read here.
  connect(ComboBoxServerType, &QComboBox::currentIndexChanged, this, [this] {
    emit Chosen("client", Homebrew() ? "homebrew" : "browser");
    emit Chosen("port", EditPort->text());
  });
  // textEdited limits this to the user's typing, so a port that StartServer wrote into the box is
  // not remembered. Each valid stage is emitted: typing 9000 sends "9", "90", "900" and "9000".
  connect(EditPort, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    // A failed conversion returns 0, which passes the comparison, so ok must be tested too. It is
    // read last because toUInt sets it.
    if (text.toUInt(&ok) <= 65535 && ok) emit Chosen("port", text);
  });
  // As the user chose it (the server's own form ends in a separator).
  connect(this, &TSettingsPage::MediaFolderChosen, this, [this] { emit Chosen("media", EditVideoFolder->text()); });
  connect(TrackBarMouseSpeed, &QSlider::valueChanged, this,
          [this](int value) { emit Chosen("mouse-speed", QString::number(value)); });
  // QString::number writes a point whatever the locale, so 12.5 is emitted as "12.5" even where
  // the box shows a comma.
  connect(SpinBoxStickDeadZone, &QDoubleSpinBox::valueChanged, this,
          [this](double value) { emit Chosen("dead-zone", QString::number(value)); });
  // The curve is emitted by name, so what is remembered does not depend on the order of the
  // entries.
  connect(ComboBoxPointerCurve, &QComboBox::currentIndexChanged, this, [this](int index) {
    emit Chosen("pointer-curve", QString::fromLatin1(PointerCurveName(static_cast<TPointerCurve>(index))));
  });
  connect(CheckBoxPointerSmoothing, &QCheckBox::toggled, this,
          [this](bool on) { emit Chosen("pointer-smoothing", on ? "on" : "off"); });
  // These three switches are emitted as "true" or "false", the pointer smoothing as "on" or "off";
  // whoever reads them back must expect the right pair. Autostart is not emitted, because its
  // state is read from the system.
  connect(CheckBoxStartServer, &QCheckBox::toggled, this,
          [this](bool on) { emit Chosen(TPreferences::StartServer, on ? "true" : "false"); });
  connect(CheckBoxStartMinimised, &QCheckBox::toggled, this,
          [this](bool on) { emit Chosen(TPreferences::StartMinimised, on ? "true" : "false"); });
  connect(CheckBoxCloseToTray, &QCheckBox::toggled, this,
          [this](bool on) { emit Chosen(TPreferences::CloseToTray, on ? "true" : "false"); });
}

// --- Debug figures, version -------------------------------------------------------------------

void TSettingsPage::ShowRequestMeanTime(const QString& text) {
  // Setting a line edit's text drops the selection and moves the cursor, so an unchanged figure is
  // left alone and can be selected for copying.
  if (EditHttpMeanTime->text() != text) EditHttpMeanTime->setText(text);
}

QString TSettingsPage::RequestMeanTime() const { return EditHttpMeanTime->text(); }

QString TSettingsPage::Version() const { return LabelVersion->text(); }

}  // namespace kestrova
