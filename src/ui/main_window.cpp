#include "ui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QDateTime>
#include <QSystemTrayIcon>
#include <QApplication>
#include <QTime>
#include <QDir>
#include <QIntValidator>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iostream>

#include "mapping/assignment_code.h"
#include "output/device_factory.h"
#include "mapping/startup_bindings.h"
#include "settings/settings_store.h"
#include "system/autostart.h"
#include "system/program_file.h"
#include "system/utf8_path.h"
#include "ui/app_style.h"
#include "ui/gamepad_page.h"
#include "ui/greyed_reason.h"
#include "ui/mapping_page.h"
#include "ui/motion_group.h"
#include "ui/tray.h"

namespace kestrova {

bool HasDebugSwitch(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a.size() == 2 && (a[0] == '-' || a[0] == '/') && a[1].toLower() == 'd') return true;
  }
  return false;
}

namespace {

QGroupBox* Group(const QString& title, QWidget* parent, int left, int top, int width, int height) {
  auto* group = new QGroupBox(title, parent);
  group->setGeometry(left, top, width, height);
  return group;
}

template <class T>
T* Place(T* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width = 200) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(left, top - 2, width, 19);
  return label;
}

// Why pairing is greyed out.
constexpr const char* AnyConsoleText = "Any console on the local network is accepted, so none needs pairing.";

// A percent typed with up to two decimals; whole ones show without them ("10", "12.5").
class TPercentBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  QString textFromValue(double value) const override {
    QString text = locale().toString(value, 'f', decimals());
    const QString point = locale().decimalPoint();
    if (!text.contains(point)) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
    return text;
  }
};

}  // namespace

TWindowOptions WindowOptionsFrom(TPreferences* preferences) {
  TWindowOptions window;
  if (preferences) {
    window.StartServer = preferences->Flag(TPreferences::StartServer);
    window.StartMinimised = preferences->Flag(TPreferences::StartMinimised);
    window.CloseToTray = preferences->Flag(TPreferences::CloseToTray);
  }
  window.Preferences = preferences;
  return window;
}

TForm1::TForm1(const TProgramOptions& options, IUserDialogs* dialogs, const TWindowOptions& window, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FrameView(*this),
      HandOver([this] {
        Dispatcher.ServePending(std::chrono::microseconds(0));
        // A millisecond early rather than a message late: the message that completes a frame
        // comes a little before or after the frame's length, as its wake-up goes.
        if (FrameView.Pending() && ViewFrameClock.elapsed() >= FrameMs() - 1) ShowViewFrame();
        if (Tray) Tray->NoteInput();
      }),
      Dispatcher([this] { HandOver.Post(); }),
      Core(TProgramCore::Connected(options.Output, FrameView, &Dispatcher, WarningStream)),
      Options(options),
      WindowOptions(window),
      OwnDialogs(dialogs ? nullptr : std::make_unique<TQtUserDialogs>()),
      Dialogs(dialogs ? dialogs : OwnDialogs.get()) {
  // What parts report while the window is open reaches the window too.
  ErrorReporter.SetListener([this](const std::string& text) { Tell(text); });
  // The settings page shows what the core runs with.
  Core->ApplyOptions(Options);
  InitUiResources();
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("Kestrova"));

  // The side menu at the left, the chosen page beside it.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Menu = new TSideMenu;
  Menu->setFixedWidth(TSideMenu::PanelWidth);
  layout->addWidget(Menu);
  TabControlPages = new QStackedWidget;
  TabControlPages->setObjectName("PageArea");
  layout->addWidget(TabControlPages, 1);

  TabItemSettings = new QWidget;
  TabItemSettings->setObjectName("TabItemSettings");
  // Placed by hand yet: as large as the page area at 100 %.
  TabItemSettings->setMinimumSize(ClientWidth - TSideMenu::PanelWidth, ClientHeight);
  AddPage(TabItemSettings);
  BuildSettingsPage();

  TControllerSet& controllers = Controllers();
  GamePad = new TGamePadPage(*controllers.GamePad, Core->Regions(), Core->Motion());
  GamePad->setObjectName("TabItemWiiUGamePad");
  AddMappingPage(GamePad, true);
  TScreenMappingEditor* screenMapping = &GamePad->ScreenMapping();
  connect(screenMapping, &TScreenMappingEditor::ButtonAdded, this, [this](TMappingButton* button) {
    RegisterButton(button);
    if (const TControlBinding* binding = Core->Bindings().Find(button->Control()))
      button->setText(QString::fromStdString(AssignmentName(binding->Code)));
  });
  connect(screenMapping, &TScreenMappingEditor::ButtonRemoving, this,
          [this](TMappingButton* button) { UnregisterButton(button); });
  AddPage(GamePad);

  Remotes = new TControllerTabs("Wii Remote", "TabItemWiiRemote",
                                [&](int n) { return new TWiiRemotePage(*controllers.Remotes[n]); });
  ProControllers = new TControllerTabs("Wii U Pro Controller", "TabItemWiiUProController",
                                       [&](int n) { return new TProControllerPage(*controllers.ProControllers[n]); });
  GameCubes = new TControllerTabs("GameCube Controller", "TabItemGameCubeController",
                                  [&](int n) { return new TGameCubePage(*controllers.GameCubes[n]); });
  for (TControllerTabs* family : {Remotes, ProControllers, GameCubes}) {
    for (int n = 0; n < TControllerTabs::Controllers; ++n) AddMappingPage(family->Page(n), n == 0);
    AddPage(family);
  }

  // Messages come up to a few hundred a second; the widgets change at most once per frame
  // (FrameMs). A frame is shown right after the message that completes it, in the same wake-up;
  // the timer only shows the last state once messages stop. It is precise and a little longer
  // than a frame, so that it never comes just before that message (a coarse one keeps to a
  // grid of its own) and costs a wake-up of its own.
  ViewFrameTimer = new QTimer(this);
  ViewFrameTimer->setSingleShot(true);
  ViewFrameTimer->setTimerType(Qt::PreciseTimer);
  connect(ViewFrameTimer, &QTimer::timeout, this, [this] { ShowViewFrame(); });
  FrameView.OnPending = [this] {
    if (ViewFrameTimer->isActive()) return;
    ViewFrameTimer->start(FrameMs() + 5);
  };
  ViewFrameClock.start();

  // Key capture: a click waits up to 4 s for a key, mouse button or wheel turn.
  TimerWaiting = new QTimer(this);
  TimerWaiting->setInterval(4000);
  connect(TimerWaiting, &QTimer::timeout, this, [this] { EndWaiting(); });
  InputCapture = new TInputCapture(this);
  connect(InputCapture, &TInputCapture::Captured, this, [this](AssignmentCode code) { InputCaptured(code); });

  // The menu offers what the output devices have, and says why the others are missing.
  BuildAssignmentMenu(Core->AssignmentMenu());
  ShowOutputStatus();
  ShowMessages();

  // Side menu: pictures and pages.
  const struct {
    const char* Text;
    const char* Picture;
    QWidget* Page;
  } items[] = {
      {"Settings", ":/DATA_SETTINGSPNG", TabItemSettings},
      {"Wii U GamePad", ":/DATA_WIIUGAMEPADPNG", GamePad},
      {"Wii Remote", ":/DATA_WIIREMOTEPNG", Remotes},
      {"Wii U Pro Controller", ":/DATA_WIIUPROPNG", ProControllers},
      {"GameCube Controller", ":/DATA_GAMECUBEPNG", GameCubes},
  };
  for (const auto& item : items)
    Menu->AddItem(QString::fromLatin1(item.Text), QPixmap(QString::fromLatin1(item.Picture)),
                      PageIndex(item.Page));
  connect(Menu, &TSideMenu::PageChosen, TabControlPages, &QStackedWidget::setCurrentIndex);
  Menu->List()->setCurrentRow(0);

  FitToScreen(QGuiApplication::primaryScreen());

  // The server state is mirrored whenever the event loop has nothing left to do.
  if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance())
    connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationIdle(); });
  EditPortChangeTracking();
  // Pairing is told on connection and listening threads; the Consoles group shows it.
  TConsoleEvents events;
  events.PairingChanged = [this](const TConsolePairing::TWindow&) {
    QMetaObject::invokeMethod(this, [this] { ShowPairingWindow(); }, Qt::QueuedConnection);
  };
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
          SenderPairingEnd.reset();  // one console per opening
          TellPairingNews(text);
          ShowPairingWindow();
        },
        Qt::QueuedConnection);
  };
  // The list changes on connection and listening threads too (a pairing, an approval), and when
  // another program changes the file.
  events.ConsolesChanged = [this] { QMetaObject::invokeMethod(this, [this] { RefreshConsoles(); }, Qt::QueuedConnection); };
  events.SenderRefused = [this](const std::string& address) {
    Tell("Refused input from " + address + ", a console that is not approved.");
    QMetaObject::invokeMethod(this, [this, address] { AskToAllowSender(address); }, Qt::QueuedConnection);
  };
  Core->SetConsoleEvents(std::move(events));
  PairingTimer = new QTimer(this);
  PairingTimer->setInterval(1000);
  connect(PairingTimer, &QTimer::timeout, this, [this] { ShowPairingWindow(); });
  ShowPairingWindow();
  RefreshConsoles();

  ApplyStartOptions();
  if (WindowOptions.TrayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) BuildTray();
  ExplainWhenGreyed(CheckBoxStartMinimised,
                    QStringLiteral("This desktop has no system tray, so Kestrova cannot wait there."));
  ExplainWhenGreyed(CheckBoxCloseToTray,
                    QStringLiteral("This desktop has no system tray, so closing the window ends Kestrova."));
  CheckBoxStartMinimised->setEnabled(Tray != nullptr);
  CheckBoxCloseToTray->setEnabled(Tray != nullptr);
  RememberChoices();
}

void TForm1::RefreshConsoles() {
  const int row = ListBoxConsoles->currentRow();
  ListBoxConsoles->clear();
  for (const TApprovedConsole& console : Core->Consoles()) {
    const bool browser = console.Kind == TApprovedConsole::TKind::Browser;
    const QString date = QString::fromStdString(console.Approved.substr(0, 10));
    ListBoxConsoles->addItem(QString::fromStdString(console.Label) + (browser ? QStringLiteral(", browser") : QStringLiteral(", homebrew")) +
                             QStringLiteral(", since ") + date);
  }
  ListBoxConsoles->setCurrentRow(std::min(row, ListBoxConsoles->count() - 1));
  ButtonRemoveConsole->setEnabled(ListBoxConsoles->count() > 0);
}

void TForm1::ButtonRemoveConsoleClick() {
  const int row = ListBoxConsoles->currentRow();
  if (row < 0) return;
  try {
    Core->RemoveConsole(static_cast<size_t>(row));
  } catch (const std::exception& e) {
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
  RefreshConsoles();
}

void TForm1::CheckBoxAnyConsoleChange() {
  const bool any = CheckBoxAnyConsole->isChecked();
  Core->SetPairingRequired(!any);
  LabelPairingCode->setEnabled(!any);
  ButtonPairConsole->setEnabled(!any);
  if (Tray) Tray->PairAction()->setEnabled(!any);
}

void TForm1::AskToAllowSender(const std::string& address) {
  const QString text = QStringLiteral("A console at %1 is sending input. Allow it?").arg(QString::fromStdString(address));
  if (!Dialogs->AskYesNo(this, text)) return;
  try {
    Core->ApproveSender(address);
  } catch (const std::exception& e) {
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
  RefreshConsoles();
}

void TForm1::ButtonPairConsoleClick() {
  const auto end = Core->OpenPairing(ClientType());
  if (Homebrew()) SenderPairingEnd = end;
  ShowPairingWindow();
}

void TForm1::ShowPairingWindow() {
  if (!PairingTimer) return;  // not built yet
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (SenderPairingEnd && now >= *SenderPairingEnd) SenderPairingEnd.reset();
  // Also closes a browser window whose time is up.
  const TConsolePairing::TWindow window = Core->PairingWindow(now);
  const auto left = [now](steady_clock::time_point end) {
    const long long s = std::max<long long>(0, std::chrono::ceil<seconds>(end - now).count());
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
  const bool counting = window.End.has_value() || SenderPairingEnd.has_value();
  if (counting && !PairingTimer->isActive())
    PairingTimer->start();
  else if (!counting)
    PairingTimer->stop();
}

void TForm1::TellPairingNews(const QString& text) {
  LabelPairingNews->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(": ") + text);
  Tell(text.toStdString());
  if (Tray && !isVisible()) Tray->Tell(text);
}

void TForm1::Tell(const std::string& text) {
  if (Messages.Add(text)) QMetaObject::invokeMethod(this, [this] { ShowMessages(); }, Qt::QueuedConnection);
}

void TForm1::TellWarning(const std::string& line) {
  std::cerr << line << std::endl;
  Tell(line);
}

void TForm1::ShowMessages() {
  const std::vector<TBoardMessage> messages = Messages.Newest();
  auto timed = [](const TBoardMessage& message) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(message.Time.time_since_epoch()).count());
    return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + QString::fromStdString(message.Text);
  };
  if (messages.empty()) {
    LabelStatus->setText(QStringLiteral("Nothing to report."));
    LabelStatus->setToolTip({});
  } else {
    LabelStatus->setText(timed(messages.front()));
    LabelStatus->setToolTip(QString::fromStdString(messages.front().Text));
  }
  ListBoxMessages->clear();
  for (size_t i = 1; i < messages.size(); ++i) {
    ListBoxMessages->addItem(timed(messages[i]));
    ListBoxMessages->item(ListBoxMessages->count() - 1)->setToolTip(QString::fromStdString(messages[i].Text));
  }
}

void TForm1::ShowOutputStatus() {
  const std::vector<TOutputStatus> outputs = Core->OutputStatus();
  for (size_t i = 0; i < LabelOutputs.size(); ++i) {
    QLabel* label = LabelOutputs[i];
    if (i >= outputs.size()) {
      label->clear();
      continue;
    }
    const TOutputStatus& output = outputs[i];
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

TForm1::~TForm1() {
  ErrorReporter.SetListener(nullptr);
  KeepCurrentSettings();
  SavePreferences();
  InputCapture->StopCapture();
  // The parser's last update may still be waiting for this thread; the core serves it while it
  // stops the parser, before any widget goes.
  Core.reset();
  ControlButtons.clear();
}

void TForm1::BuildSettingsPage() {
  QWidget* page = TabItemSettings;
  GroupBoxServer = Group("Server", page, 8, 8, 265, 193);
  ButtonStart = Place(new QPushButton("Start", GroupBoxServer), 16, 24, 80, 22);
  ButtonStart->setObjectName("ButtonStart");
  ButtonStop = Place(new QPushButton("Stop", GroupBoxServer), 104, 24, 80, 22);
  ButtonStop->setObjectName("ButtonStop");
  ButtonStop->setEnabled(false);
  Circle1 = Place(new TCircle(QColor(0xC0, 0xC0, 0xC0), GroupBoxServer), 216, 26, 20, 20);
  Circle1->setObjectName("Circle1");
  Caption("Client Type:", GroupBoxServer, 16, 64);
  ComboBoxServerType = Place(new QComboBox(GroupBoxServer), 16, 80, 132, 22);
  ComboBoxServerType->setObjectName("ComboBoxServerType");
  ComboBoxServerType->addItems({"Internet Browser", "Homebrew"});
  ComboBoxServerType->setCurrentIndex(0);
  Caption("Port:", GroupBoxServer, 168, 64, 80);
  EditPort = Place(new QLineEdit(GroupBoxServer), 168, 80, 81, 22);
  EditPort->setObjectName("EditPort");
  EditPort->setInputMethodHints(Qt::ImhDigitsOnly);
  EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), EditPort));
  UnchosenPortText = QString::number(DefaultPort(TClientType::InternetBrowser));
  EditPort->setText(*UnchosenPortText);
  LabelURL = Caption("URL to use in the Wii U Internet Browser:", GroupBoxServer, 16, 120, 245);
  LabelURL->setStyleSheet("font-size: 11px;");
  LabelURL->setObjectName("LabelURL");
  MemoURL = Place(new QPlainTextEdit(GroupBoxServer), 16, 136, 233, 41);
  MemoURL->setObjectName("MemoURL");
  MemoURL->setReadOnly(true);
  MemoURL->setMinimumHeight(41);  // two lines; more scroll

  GroupBoxFile = Group("File", page, 8, 209, 265, 57);
  ButtonLoadSettings = Place(new QPushButton("Load", GroupBoxFile), 16, 24, 80, 22);
  ButtonLoadSettings->setObjectName("ButtonLoadSettings");
  ButtonSaveSettings = Place(new QPushButton("Save", GroupBoxFile), 104, 24, 80, 22);
  ButtonSaveSettings->setObjectName("ButtonSaveSettings");

  GroupBoxDebugInfo = Group("Debug Info", page, 8, 274, 265, 57);
  Caption("Request Mean Time:", GroupBoxDebugInfo, 16, 24, 150);
  EditHttpMeanTime = Place(new QLineEdit("0.00", GroupBoxDebugInfo), 176, 20, 49, 22);
  EditHttpMeanTime->setObjectName("EditHttpMeanTime");
  EditHttpMeanTime->setReadOnly(true);
  Caption("ms", GroupBoxDebugInfo, 232, 24, 30);

  Viewport3D1 = Place(new TCubeView(page), 8, 358, 265, 185);
  Viewport3D1->setObjectName("Viewport3D1");
  Viewport3D1->SetTexture(QImage(":/DATA_APPPNG"));
  LabelVersion = Place(new QLabel(VersionText(), page), 8, 544, 265, 15);
  LabelVersion->setObjectName("LabelVersion");
  LabelVersion->setAlignment(Qt::AlignCenter);

  GroupBoxConfiguration = Group("Configuration", page, 280, 8, 264, 193);
  Caption("Media Folder:", GroupBoxConfiguration, 16, 24);
  EditVideoFolder = Place(new QLineEdit(GroupBoxConfiguration), 16, 43, 169, 22);
  EditVideoFolder->setObjectName("EditVideoFolder");
  EditVideoFolder->setReadOnly(true);
  ButtonBrowseVideo = Place(new QPushButton("...", GroupBoxConfiguration), 192, 43, 49, 22);
  ButtonBrowseVideo->setObjectName("ButtonBrowseVideo");
  Caption("Mouse Speed:", GroupBoxConfiguration, 16, 82);
  TrackBarMouseSpeed = Place(new QSlider(Qt::Horizontal, GroupBoxConfiguration), 16, 101, 233, 19);
  TrackBarMouseSpeed->setObjectName("TrackBarMouseSpeed");
  TrackBarMouseSpeed->setRange(TMouseSpeed::Minimum, TMouseSpeed::Maximum);
  Caption("Stick Dead Zone:", GroupBoxConfiguration, 16, 136);
  SpinBoxStickDeadZone = Place(new TPercentBox(GroupBoxConfiguration), 16, 159, 169, 22);
  SpinBoxStickDeadZone->setObjectName("SpinBoxStickDeadZone");
  SpinBoxStickDeadZone->setButtonSymbols(QAbstractSpinBox::NoButtons);
  SpinBoxStickDeadZone->setDecimals(2);
  SpinBoxStickDeadZone->setRange(0, 100);
  SpinBoxStickDeadZone->setToolTip("How far a stick must move from its centre, in percent of its way, before it counts "
                                   "as pushed; for example 12.5");
  Caption("%", GroupBoxConfiguration, 193, 163, 20);

  GroupBoxPointer = Group("Pointer", page, 552, 8, 200, 193);
  Caption("Curve:", GroupBoxPointer, 16, 24);
  ComboBoxPointerCurve = Place(new QComboBox(GroupBoxPointer), 16, 43, 169, 22);
  ComboBoxPointerCurve->setObjectName("ComboBoxPointerCurve");
  ComboBoxPointerCurve->addItems({"Linear", "Quadratic", "Cubic"});
  ComboBoxPointerCurve->setToolTip("Quadratic and Cubic move slower near the stick's centre for fine aiming; full "
                                   "deflection keeps the mouse speed.");
  CheckBoxPointerSmoothing = Place(new QCheckBox("Smooth motion", GroupBoxPointer), 16, 99, 169, 22);
  CheckBoxPointerSmoothing->setObjectName("CheckBoxPointerSmoothing");
  CheckBoxPointerSmoothing->setToolTip("Glides the pointer between the console's messages instead of moving it once "
                                       "per message.");

  GroupBoxStart = Group("Start and Close", page, 760, 8, 193, 153);
  CheckBoxStartServer = Place(new QCheckBox("Start the server", GroupBoxStart), 16, 24, 170, 22);
  CheckBoxStartServer->setObjectName("CheckBoxStartServer");
  CheckBoxStartServer->setToolTip("Starts the server as soon as Kestrova opens, with the last client type and port");
  CheckBoxStartServer->setChecked(WindowOptions.StartServer);
  CheckBoxStartMinimised = Place(new QCheckBox("Open in the tray", GroupBoxStart), 16, 56, 170, 22);
  CheckBoxStartMinimised->setObjectName("CheckBoxStartMinimised");
  CheckBoxStartMinimised->setToolTip("Opens only the tray icon; its menu shows the window");
  CheckBoxStartMinimised->setChecked(WindowOptions.StartMinimised);
  CheckBoxCloseToTray = Place(new QCheckBox("Close to the tray", GroupBoxStart), 16, 88, 170, 22);
  CheckBoxCloseToTray->setObjectName("CheckBoxCloseToTray");
  CheckBoxCloseToTray->setToolTip("Closing the window keeps Kestrova running in the tray; its menu quits");
  CheckBoxCloseToTray->setChecked(WindowOptions.CloseToTray);
  CheckBoxAutostart =
      Place(new QCheckBox(QString::fromStdString(AutostartCaption()), GroupBoxStart), 16, 120, 170, 22);
  CheckBoxAutostart->setObjectName("CheckBoxAutostart");
  CheckBoxAutostart->setToolTip("Starts Kestrova when you sign in; with \"Open in the tray\" it waits there");
  CheckBoxAutostart->setChecked(AutostartStarts(ProgramFile()));
  connect(CheckBoxAutostart, &QCheckBox::toggled, this, [this](bool on) { CheckBoxAutostartChange(on); });

  GroupBoxConsoles = Group("Consoles", page, 280, 209, 380, 290);
  CheckBoxAnyConsole = Place(new QCheckBox("Accept any console on the local network", GroupBoxConsoles), 16, 22, 348, 20);
  CheckBoxAnyConsole->setObjectName("CheckBoxAnyConsole");
  // A new console pairs only after the user asked for it here; the code and what happened show below.
  ButtonPairConsole = Place(new QPushButton(QStringLiteral("Pair a console…"), GroupBoxConsoles), 16, 50, 120, 24);
  ButtonPairConsole->setObjectName("ButtonPairConsole");
  LabelPairingCode = Place(new QLabel(GroupBoxConsoles), 16, 80, 348, 48);
  LabelPairingCode->setObjectName("LabelPairingCode");
  LabelPairingCode->setTextFormat(Qt::RichText);
  LabelPairingCode->setWordWrap(true);
  LabelPairingCode->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelPairingCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelPairingNews = Place(new QLabel(GroupBoxConsoles), 16, 130, 348, 17);
  LabelPairingNews->setObjectName("LabelPairingNews");
  LabelPairingNews->setStyleSheet("font-size: 11px;");
  Caption("Paired and approved consoles:", GroupBoxConsoles, 16, 154, 348);
  ListBoxConsoles = Place(new QListWidget(GroupBoxConsoles), 16, 172, 348, 82);
  ListBoxConsoles->setObjectName("ListBoxConsoles");
  ButtonRemoveConsole = Place(new QPushButton("Remove", GroupBoxConsoles), 16, 260, 80, 22);
  ButtonRemoveConsole->setObjectName("ButtonRemoveConsole");

  // Beside the consoles, below the start choices: what can be sent, and what was told.
  GroupBoxOutputs = Group("Outputs", page, 668, 209, 289, 190);
  // Each line takes the height its text needs: a missing driver's advice wraps.
  auto* outputLines = new QVBoxLayout(GroupBoxOutputs);
  outputLines->setContentsMargins(12, 20, 8, 6);
  outputLines->setSpacing(6);
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(GroupBoxOutputs);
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
  GroupBoxMessages = Group("Messages", page, 668, 407, 289, 152);
  LabelStatus = Place(new QLabel(GroupBoxMessages), 12, 22, 268, 44);
  LabelStatus->setObjectName("LabelStatus");
  LabelStatus->setWordWrap(true);
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ListBoxMessages = Place(new QListWidget(GroupBoxMessages), 12, 70, 268, 74);
  ListBoxMessages->setObjectName("ListBoxMessages");
  ListBoxMessages->setStyleSheet("font-size: 11px;");

  // The core's values, as the controls hold them (the box keeps two decimals).
  connect(ComboBoxPointerCurve, &QComboBox::currentIndexChanged, this,
          [this](int index) { Core->SetPointerCurve(static_cast<TPointerCurve>(index)); });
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
  connect(ButtonSaveSettings, &QPushButton::clicked, this, [this] { ButtonSaveSettingsClick(); });
  connect(ButtonLoadSettings, &QPushButton::clicked, this, [this] { ButtonLoadSettingsClick(); });
  connect(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
  connect(ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
  connect(ComboBoxServerType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxServerTypeChange(); });
  connect(EditPort, &QLineEdit::textChanged, this, [this] { EditPortChangeTracking(); });
  // Typed, even when it is the default: a choice, which fails rather than moves.
  connect(EditPort, &QLineEdit::textEdited, this, [this] { UnchosenPortText.reset(); });

  // What a greyed control says instead of its own tooltip.
  const QString running = QStringLiteral("The server is running");
  ExplainWhenGreyed(ButtonStart, running + QStringLiteral("; Stop ends it."));
  ExplainWhenGreyed(ButtonStop, QStringLiteral("The server is not running."));
  ExplainWhenGreyed(ComboBoxServerType,
                    running + QStringLiteral(" for this client type; stop it to choose the other."));
  ExplainWhenGreyed(EditPort, running + QStringLiteral(" on this port; stop it to choose another."));
  ExplainWhenGreyed(SpinBoxStickDeadZone,
                    running + QStringLiteral(" and the controllers took this dead zone at Start; stop it to change it."));
  ExplainWhenGreyed(LabelPairingCode, AnyConsoleText);
  ExplainWhenGreyed(ButtonPairConsole, AnyConsoleText);
  ExplainWhenGreyed(ButtonRemoveConsole,
                    QStringLiteral("No console is paired or approved, so there is none to remove."));

  if (!Options.Debug) {
    Circle1->hide();
    GroupBoxDebugInfo->hide();
  }
}

void TForm1::AddPage(QWidget* page) {
  // A page scrolls where the window is smaller than the page: on a small screen at a large scale.
  auto* area = new QScrollArea;
  area->setObjectName("PageScroll");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(page);
  page->setProperty("page", true);
  page->setAttribute(Qt::WA_StyledBackground);
  // No page takes part in keyboard focus order.
  area->setFocusPolicy(Qt::NoFocus);
  page->setFocusPolicy(Qt::NoFocus);
  TabControlPages->addWidget(area);
}

int TForm1::PageIndex(const QWidget* page) const {
  for (int i = 0; i < TabControlPages->count(); ++i)
    if (static_cast<QScrollArea*>(TabControlPages->widget(i))->widget() == page) return i;
  return -1;
}

QWidget* TForm1::CurrentPage() const {
  auto* area = static_cast<QScrollArea*>(TabControlPages->currentWidget());
  return area ? area->widget() : nullptr;
}

void TForm1::FitToScreen(QScreen* screen) {
  QSize size(ClientWidth, ClientHeight);
  if (!screen) {
    setFixedSize(size);
    return;
  }
  // Room for a title bar and borders as Windows draws them, or for the frame the window has once
  // it is on the screen where that is larger.
  const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QMargins usual(8, 31, 8, 8);
  const QMargins frame(std::max(known.left(), usual.left()), std::max(known.top(), usual.top()),
                       std::max(known.right(), usual.right()), std::max(known.bottom(), usual.bottom()));
  const QRect room = screen->availableGeometry();
  // At a fractional scale the screen's size in the window's units is rounded: one less keeps the
  // window on it.
  const qreal ratio = screen->devicePixelRatio();
  const int rounding = ratio == std::floor(ratio) ? 0 : 1;
  size = size.boundedTo(room.size().shrunkBy(frame) - QSize(rounding, rounding));
  setFixedSize(size);
  // Centred on the screen, its title bar on it.
  const QSize outer = size.grownBy(frame);
  move(room.topLeft() + QPoint(std::max(0, (room.width() - outer.width()) / 2),
                               std::max(0, (room.height() - outer.height()) / 2)));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (ScreenWatched) return;
  ScreenWatched = true;
  // Now the frame is known; the window follows it to another screen (another scale) too.
  if (QWindow* window = windowHandle()) {
    FitToScreen(window->screen());
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) { FitToScreen(screen); });
  }
}

void TForm1::AddMappingPage(const TMappingPage* page, bool first) {
  for (TMappingButton* button : page->Buttons()) {
    RegisterButton(button);
    // Controllers numbered 1 start with their start-up codes, the others with nothing.
    Core->Bindings().BindControl(button->Control(), first ? StartUpCode(Controllers(), button->Control()) : codes::None);
  }
}

void TForm1::RegisterButton(TMappingButton* button) {
  if (!button->Control()) return;
  ControlButtons[button->Control()] = button;
  connect(button, &QPushButton::clicked, this, [this, button] { ButtonDownClick(button); });
  connect(button, &TMappingButton::RightPressed, this,
          [this](TMappingButton* b, QPoint pos) { ButtonMouseDown(b, pos); });
}

void TForm1::UnregisterButton(TMappingButton* button) {
  if (Waiting == button->Control()) {
    Waiting = nullptr;
    InputCapture->StopCapture();
    TimerWaiting->stop();
  }
  if (PopupComponent == button) PopupComponent = nullptr;
  ControlButtons.erase(button->Control());
}

TMappingButton* TForm1::ButtonOf(const TGameControl* control) const {
  auto it = ControlButtons.find(control);
  return it == ControlButtons.end() ? nullptr : it->second;
}

// --- What the update cycle shows -----------------------------------------------------------

void TForm1::ShowRequestMeanTime(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
  if (EditHttpMeanTime->text() != shown) EditHttpMeanTime->setText(shown);
}

void TForm1::LightLamp() { Circle1->SetColour(QColor::fromRgba(0xFF008000)); }

void TForm1::ShowTouchMark(float left, float top) { GamePad->ScreenMapping().ShowTouchMark(left, top); }

void TForm1::HideTouchMark() { GamePad->ScreenMapping().HideTouchMark(); }

void TForm1::SetHeld(const TGameControl* control, bool held) {
  if (TMappingButton* button = ButtonOf(control)) button->SetHeld(held);
}

void TForm1::SetCaption(const TGameControl* control, const std::string& caption) {
  TMappingButton* button = ButtonOf(control);
  if (button && control != Waiting) button->setText(QString::fromStdString(caption));
}

void TForm1::SetCubeAngles(float x, float y, float z) { Viewport3D1->SetRotation(x, y, z); }

void TForm1::ShowGyroRate(float x, float y) { GamePad->Motion().ShowRate(x, y); }

int TForm1::FrameMs() const {
  // 20 frames a second, below any screen's rate: every frame costs the main thread as much as
  // several messages (mostly the window system's share, however little changed). A touch, a
  // tilt and a stick are still followed by eye, and a tap shows for a whole frame.
  return 50;
}

void TForm1::ShowViewFrame() {
  ViewFrameTimer->stop();
  ViewFrameClock.restart();
  FrameView.ApplyFrame();
}

// --- Key capture ---------------------------------------------------------------------------

void TForm1::ButtonDownClick(TMappingButton* button) {
  EndWaiting();
  InputCapture->StartCapture();
  button->setText(QStringLiteral("[Waiting]"));
  Waiting = button->Control();
  TimerWaiting->start();
}

void TForm1::InputCaptured(AssignmentCode code) {
  if (!Waiting) return;
  Core->Bindings().SetAssignment(const_cast<TGameControl*>(Waiting), code);
  EndWaiting();
}

void TForm1::EndWaiting() {
  if (Waiting) {
    const TGameControl* control = Waiting;
    Waiting = nullptr;
    if (TMappingButton* button = ButtonOf(control)) {
      const TControlBinding* binding = Core->Bindings().Find(control);
      button->setText(QString::fromStdString(AssignmentName(binding ? binding->Code : codes::None)));
    }
    InputCapture->StopCapture();
  }
  TimerWaiting->stop();
}

// --- Assignment menu -----------------------------------------------------------------------

void TForm1::BuildAssignmentMenu(const TAssignmentMenu& menu) {
  AssignmentMenu = menu;
  delete PopupMenu1;
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->setToolTipsVisible(true);
  std::function<void(QMenu*, const TMenuItem&)> add = [&](QMenu* menu, const TMenuItem& item) {
    QAction* action = nullptr;
    switch (item.Role) {
      case TMenuRole::Submenu: {
        QMenu* sub = menu->addMenu(QString::fromStdString(item.Text));
        for (const TMenuItem& child : item.Children) add(sub, child);
        action = sub->menuAction();
        break;
      }
      case TMenuRole::Separator:
        action = menu->addSeparator();
        break;
      case TMenuRole::Unavailable:
        action = menu->addAction(QString::fromStdString(item.Text));
        action->setEnabled(false);
        action->setToolTip(QString::fromStdString(item.Hint));
        break;
      case TMenuRole::Assign: {
        action = menu->addAction(QString::fromStdString(item.Text));
        const AssignmentCode code = item.Code;
        connect(action, &QAction::triggered, this, [this, code] {
          if (PopupComponent) Core->Bindings().SetAssignment(PopupComponent->Control(), code);
        });
        break;
      }
      case TMenuRole::Detect:
        action = menu->addAction(QString::fromStdString(item.Text));
        connect(action, &QAction::triggered, this, [this] {
          if (PopupComponent) ButtonDownClick(PopupComponent);
        });
        break;
      case TMenuRole::Clear:
        action = menu->addAction(QString::fromStdString(item.Text));
        connect(action, &QAction::triggered, this, [this] {
          if (PopupComponent) Core->Bindings().SetAssignment(PopupComponent->Control(), codes::None);
        });
        break;
    }
    action->setData(static_cast<uint>(item.Code));
    action->setVisible(!item.Hidden);
  };
  for (const TMenuItem& item : AssignmentMenu.Items) add(PopupMenu1, item);
  MouseMenuItem = PopupMenu1->actions().constFirst();
}

void TForm1::ButtonMouseDown(TMappingButton* button, QPoint globalPos) {
  TGameControl* control = button->Control();
  AssignmentMenu.ShowFor(control);
  MouseMenuItem->setVisible(!AssignmentMenu.MouseItem().Hidden);
  PopupComponent = button;
  PopupMenu1->popup(globalPos);
}

// --- Media folder --------------------------------------------------------------------------

void TForm1::ButtonBrowseVideoClick() {
  const QString folder =
      Dialogs->ExistingDirectory(this, QStringLiteral("Select media folder"), EditVideoFolder->text());
  if (folder.isEmpty()) return;
  EditVideoFolder->setText(folder);
  Core->SetMediaFolder(QDir::toNativeSeparators(QDir(folder).absolutePath()).toStdString());
  emit MediaFolderChosen(QString::fromStdString(Core->MediaFolder()));
}

// --- Settings file -------------------------------------------------------------------------

namespace {

TFileDialogSpec SettingsDialog(const char* title) {
  return {QString::fromLatin1(title), QStringLiteral("xml"), QStringLiteral("Settings.xml"),
          QStringLiteral("Settings (*.xml);;All Files (*.*)")};
}

}  // namespace

void TForm1::ButtonSaveSettingsClick() {
  const QString fileName = Dialogs->SaveFileName(this, SettingsDialog("Save Settings"));
  if (fileName.isEmpty()) return;
  try {
    Core->SaveSettings(fileName.toStdString());
    Remember("settings", fileName);
  } catch (const std::exception& e) {
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
}

void TForm1::ButtonLoadSettingsClick() {
  const QString fileName = Dialogs->OpenFileName(this, SettingsDialog("Load Settings"));
  if (!fileName.isEmpty() && LoadSettingsFile(fileName)) Remember("settings", fileName);
}

bool TForm1::LoadSettingsFile(const QString& fileName) {
  EndWaiting();
  const TScreenRegions& regions = Core->Regions();
  const size_t regionsBefore = regions.size();
  const uint32_t counterBefore = regions.RegionCounter();
  try {
    const TSettingsLoadResult result = Core->LoadSettings(fileName.toStdString());
    if (result.Applied) {
      GamePad->ScreenMapping().Reload(result.SelectedRegion);
      GamePad->Motion().ShowSettings();
    }
    return result.Applied;
  } catch (const std::exception& e) {
    // A load that stopped part-way keeps what it applied, regions included.
    if (regions.size() != regionsBefore || regions.RegionCounter() != counterBefore)
      GamePad->ScreenMapping().Reload(regions.FirstEnabled());
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
    return false;
  }
}

// --- Server control ------------------------------------------------------------------------

namespace {

uint16_t PortOf(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok);
  if (!ok || value == 0 || value > 65535)
    throw TServerStartError("The port \"" + text.toStdString() + "\" is not a whole number from 1 to 65535", {});
  return static_cast<uint16_t>(value);
}

}  // namespace

void TForm1::StartServer() {
  const TClientType client = ClientType();
  // Unchosen, the box may still show where an earlier start moved: each start tries the default.
  const bool chosen = PortChosen();
  const TServerStart server = Core->StartServer(client, chosen ? PortOf(EditPort->text()) : DefaultPort(client), chosen);
  if (server.Note.empty()) return;
  UnchosenPortText = QString::number(server.Port);
  EditPort->setText(*UnchosenPortText);
  Tell(server.Note);
  if (Tray && !isVisible()) Tray->Tell(QString::fromStdString(server.Note));
}

void TForm1::ButtonStartClick() {
  try {
    StartServer();
  } catch (const TServerStartError& e) {
    // The fixed line, why, and what to do when the system says more than "try another port" (a
    // port that needs a privilege).
    Tell(std::string("The server could not be started: ") + e.what());
    QString text = QString::fromLatin1(ServerStartFailedText) + QStringLiteral("\n\n") + QString::fromStdString(e.what());
    if (!e.Advice.empty()) {
      Tell(e.Advice);
      text += QStringLiteral("\n\n") + QString::fromStdString(e.Advice);
    }
    Dialogs->ShowError(this, text);
  }
}

void TForm1::ButtonStopClick() { Core->StopServer(ClientType()); }

void TForm1::ComboBoxServerTypeChange() {
  ShowPairingWindow();
  LabelURL->setText(Homebrew() ? QStringLiteral("IP address to use in the homebrew:")
                               : QStringLiteral("URL to use in the Wii U Internet Browser:"));
  UnchosenPortText = QString::number(DefaultPort(ClientType()));
  EditPort->setText(*UnchosenPortText);
  // The lines change with the client type even when the port text stays the same.
  EditPortChangeTracking();
}

void TForm1::EditPortChangeTracking() {
  bool ok = false;
  const uint port = EditPort->text().toUInt(&ok);
  const auto lines = ClientAddressList(ClientType(), LocalAddresses(),
                                       ok && port <= 65535 ? static_cast<uint16_t>(port) : DefaultPort(TClientType::InternetBrowser));
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  MemoURL->setPlainText(text.join(QLatin1Char('\n')));
  if (Tray) Tray->SetAddress(text.value(0));
}

void TForm1::ApplicationIdle() {
  const bool running = Core->ServerRunning(ClientType());
  if (running == ServerRunning) return;
  ServerRunning = running;
  if (Tray) Tray->SetListening(running);
  ButtonStart->setEnabled(!running);
  ButtonStop->setEnabled(running);
  EditPort->setEnabled(!running);
  ComboBoxServerType->setEnabled(!running);
  SpinBoxStickDeadZone->setEnabled(!running);
  if (!running) {
    FrameView.Forget();
    HideTouchMark();
    Viewport3D1->ResetRotation();
    for (const auto& [control, button] : ControlButtons) button->SetHeld(false);
  }
}

// --- Preferences and the tray ----------------------------------------------------------------

void TForm1::ApplyStartOptions() {
  ComboBoxServerType->setCurrentIndex(Options.Client == TClientType::Homebrew ? 1 : 0);
  if (Options.Port) {
    UnchosenPortText.reset();
    EditPort->setText(QString::number(*Options.Port));
  }
  // As the user chose it (the core keeps it with a trailing separator).
  EditVideoFolder->setText(QString::fromStdString(Options.MediaFolder));
}

void TForm1::RememberChoices() {
  if (!WindowOptions.Preferences) return;
  PreferencesTimer = new QTimer(this);
  PreferencesTimer->setSingleShot(true);
  PreferencesTimer->setInterval(500);  // a slider drag is one write
  connect(PreferencesTimer, &QTimer::timeout, this, [this] { SavePreferences(); });
  connect(ComboBoxServerType, &QComboBox::currentIndexChanged, this, [this] {
    Remember("client", Homebrew() ? "homebrew" : "browser");
    Remember("port", EditPort->text());
  });
  connect(EditPort, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    if (text.toUInt(&ok) <= 65535 && ok) Remember("port", text);
  });
  // As the user chose it (the server's own form ends in a separator).
  connect(this, &TForm1::MediaFolderChosen, this, [this] { Remember("media", EditVideoFolder->text()); });
  connect(TrackBarMouseSpeed, &QSlider::valueChanged, this,
          [this](int value) { Remember("mouse-speed", QString::number(value)); });
  connect(SpinBoxStickDeadZone, &QDoubleSpinBox::valueChanged, this,
          [this](double value) { Remember("dead-zone", QString::number(value)); });
  connect(ComboBoxPointerCurve, &QComboBox::currentIndexChanged, this, [this](int index) {
    Remember("pointer-curve", QString::fromLatin1(PointerCurveName(static_cast<TPointerCurve>(index))));
  });
  connect(CheckBoxPointerSmoothing, &QCheckBox::toggled, this,
          [this](bool on) { Remember("pointer-smoothing", on ? "on" : "off"); });
  connect(CheckBoxStartServer, &QCheckBox::toggled, this,
          [this](bool on) { Remember(TPreferences::StartServer, on ? "true" : "false"); });
  connect(CheckBoxStartMinimised, &QCheckBox::toggled, this,
          [this](bool on) { Remember(TPreferences::StartMinimised, on ? "true" : "false"); });
  connect(CheckBoxCloseToTray, &QCheckBox::toggled, this,
          [this](bool on) { Remember(TPreferences::CloseToTray, on ? "true" : "false"); });
}

void TForm1::Remember(const char* key, const QString& value) {
  if (!WindowOptions.Preferences || !PreferencesTimer) return;
  WindowOptions.Preferences->Set(key, value.toStdString());
  PreferencesTimer->start();
}

void TForm1::SavePreferences() {
  if (!WindowOptions.Preferences) return;
  if (PreferencesTimer) PreferencesTimer->stop();
  try {
    WindowOptions.Preferences->Save();
  } catch (const std::exception& e) {
    // Told once; later choices are still kept for this run.
    if (PreferencesErrorShown) return;
    PreferencesErrorShown = true;
    std::cerr << "kestrova: " << e.what() << std::endl;
    if (isVisible()) Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
}

void TForm1::CheckBoxAutostartChange(bool on) {
  try {
    if (on)
      EnableAutostart(ProgramFile());
    else
      DisableAutostart();
  } catch (const std::exception& e) {
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
  // The box shows what the system holds now, whatever happened.
  const QSignalBlocker quiet(CheckBoxAutostart);
  CheckBoxAutostart->setChecked(AutostartStarts(ProgramFile()));
}

void TForm1::KeepCurrentSettings() {
  if (!CurrentSettings) return;
  try {
    Core->KeepCurrentSettings(*CurrentSettings);
  } catch (const std::exception& e) {
    // Told once; the next change tries again.
    if (CurrentSettingsErrorShown) return;
    CurrentSettingsErrorShown = true;
    TellWarning(std::string("kestrova: the current settings could not be kept: ") + e.what());
  }
}

void TForm1::Launch() {
  if (!WindowOptions.PreferencesNote.empty())
    Dialogs->ShowError(this, QString::fromStdString(WindowOptions.PreferencesNote));
  // A file named on the command line, else what the user set last time, else the file remembered
  // from before there were current settings.
  if (!Options.CurrentSettingsFile.empty()) CurrentSettings.emplace(PathFromUtf8(Options.CurrentSettingsFile));
  bool found = false;
  std::string problem;
  if (CurrentSettings && !Options.SettingsFileNamed()) {
    try {
      found = Core->LoadCurrentSettings(*CurrentSettings);
    } catch (const std::exception& e) {
      // Moved aside: the start-up assignments (and what came before the error) stay.
      found = true;
      problem = e.what();
    }
  }
  if (!found) {
    if (!Options.SettingsFile.empty()) LoadSettingsFile(QString::fromStdString(Options.SettingsFile));
  } else {
    GamePad->ScreenMapping().Reload(Core->Regions().FirstEnabled());
    GamePad->Motion().ShowSettings();
    if (!problem.empty()) {
      TellWarning("kestrova: " + problem);
      Dialogs->ShowError(this, QString::fromStdString(problem));
    }
  }
  if (CurrentSettings) {
    CurrentSettingsTimer = new QTimer(this);
    CurrentSettingsTimer->setInterval(250);
    connect(CurrentSettingsTimer, &QTimer::timeout, this, [this] { KeepCurrentSettings(); });
    CurrentSettingsTimer->start();
  }
  if (WindowOptions.StartMinimised && Tray)
    Tray->Tell(QStringLiteral("Kestrova is in the tray."));
  else
    show();
  if (WindowOptions.StartServer) ButtonStartClick();
}

void TForm1::BringToFront() {
  showNormal();
  raise();
  activateWindow();
}

void TForm1::BuildTray() {
  Tray = new TTray(this);
  Tray->OnStart = [this] { ButtonStartClick(); };
  Tray->OnStop = [this] { ButtonStopClick(); };
  // The code is read off the settings page, so the window comes up with it.
  Tray->OnPair = [this] {
    Tray->OnShow();
    Menu->List()->setCurrentRow(0);
    ButtonPairConsoleClick();
  };
  Tray->OnShow = [this] { BringToFront(); };
  Tray->OnQuit = [this] {
    Quitting = true;
    close();
    QCoreApplication::quit();
  };
  ExplainWhenGreyed(Tray->PairAction(), AnyConsoleText);
  Tray->PairAction()->setEnabled(!CheckBoxAnyConsole->isChecked());
  Tray->SetListening(ServerRunning);
  Tray->SetAddress(MemoURL->toPlainText().section(QLatin1Char('\n'), 0, 0));
  Tray->Show();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A window opened in the tray goes back there too.
  if (Tray && !Quitting && (CheckBoxCloseToTray->isChecked() || WindowOptions.StartMinimised)) {
    // The server keeps running; the tray's menu quits.
    hide();
    event->ignore();
    if (!ToldAboutTray) {
      ToldAboutTray = true;
      Tray->Tell(QStringLiteral("Kestrova keeps running here. Choose Quit from this icon's menu to end it."));
    }
    return;
  }
  event->accept();
}

}  // namespace kestrova
