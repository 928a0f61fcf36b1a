#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QIntValidator>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "output/assignment_code.h"
#include "output/startup_bindings.h"
#include "ui/app_style.h"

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

}  // namespace

TForm1::TForm1(const TWindowOptions& options, IUserDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Dispatcher([this] {
        QMetaObject::invokeMethod(
            this, [this] { Dispatcher.ServePending(std::chrono::microseconds(0)); }, Qt::QueuedConnection);
      }),
      ControlBindings(this),
      Regions(ControlBindings),
      Options(options),
      OwnDialogs(dialogs ? nullptr : std::make_unique<TQtUserDialogs>()),
      Dialogs(dialogs ? dialogs : OwnDialogs.get()) {
  InitUiResources();
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("Kestrova"));
  setFixedSize(ClientWidth, ClientHeight);

  // The parser thread starts at once; it hands every update over to this thread.
  Parser = std::make_unique<THTTPParser>(false, THTTPParser::TUpdate{}, &Dispatcher);

  SideMenu = new TSideMenu(this);
  SideMenu->setGeometry(0, 0, TSideMenu::PanelWidth, ClientHeight);
  TabControlPages = new QStackedWidget(this);
  TabControlPages->setObjectName("PageArea");
  TabControlPages->setGeometry(TSideMenu::PanelWidth, 0, ClientWidth - TSideMenu::PanelWidth, ClientHeight);

  TabItemSettings = new QWidget;
  TabItemSettings->setObjectName("TabItemSettings");
  TabControlPages->addWidget(TabItemSettings);
  BuildSettingsPage();

  TabItemWiiUGamePad = BuildMappingPage(TMappingFamily::GamePad, 0, nullptr);
  TabItemWiiUGamePad->setObjectName("TabItemWiiUGamePad");
  ScreenMapping = new TScreenMappingEditor(Regions, TabItemWiiUGamePad);
  ScreenMapping->setGeometry(497, 8, 457, 553);
  connect(ScreenMapping, &TScreenMappingEditor::ButtonAdded, this, [this](TMappingButton* button) {
    RegisterButton(button);
    if (const TControlBinding* binding = ControlBindings.Find(button->Control()))
      button->setText(QString::fromStdString(AssignmentName(binding->Code)));
  });
  connect(ScreenMapping, &TScreenMappingEditor::ButtonRemoving, this,
          [this](TMappingButton* button) { UnregisterButton(button); });
  TabControlPages->addWidget(TabItemWiiUGamePad);

  struct TFamilyPage {
    QTabWidget** Tabs;
    TMappingFamily Family;
    const char* TabName;
    const char* Caption;
  };
  const TFamilyPage families[] = {
      {&TabControlWiiRemote, TMappingFamily::WiiRemote, "TabItemWiiRemote", "Wii Remote"},
      {&TabControlWiiUProController, TMappingFamily::ProController, "TabItemWiiUProController",
       "Wii U Pro Controller"},
      {&TabControlGameCubeController, TMappingFamily::GameCube, "TabItemGameCubeController", "GameCube Controller"},
  };
  for (const TFamilyPage& family : families) {
    auto* page = new QWidget;
    auto* tabs = new QTabWidget(page);
    tabs->setGeometry(8, 8, 945, 545);
    tabs->setFocusPolicy(Qt::NoFocus);
    // Sub-pages 2 to 4 are built by the same code as sub-page 1, for their own controller.
    for (int n = 0; n < 4; ++n) {
      QWidget* sub = BuildMappingPage(family.Family, n, nullptr);
      sub->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(family.TabName)).arg(n + 1));
      tabs->addTab(sub, QStringLiteral("%1 #%2").arg(QLatin1String(family.Caption)).arg(n + 1));
    }
    tabs->setCurrentIndex(0);
    *family.Tabs = tabs;
    TabControlPages->addWidget(page);
  }

  // Key capture: a click waits up to 4 s for a key, mouse button or wheel turn.
  TimerWaiting = new QTimer(this);
  TimerWaiting->setInterval(4000);
  connect(TimerWaiting, &QTimer::timeout, this, [this] { EndWaiting(); });
  InputCapture = new TInputCapture(this);
  connect(InputCapture, &TInputCapture::Captured, this, [this](AssignmentCode code) { InputCaptured(code); });

  BuildAssignmentMenu();

  // Side menu: pictures and pages.
  const struct {
    const char* Text;
    const char* Picture;
    QWidget* Page;
  } items[] = {
      {"Settings", ":/DATA_SETTINGSPNG", TabItemSettings},
      {"Wii U GamePad", ":/DATA_WIIUGAMEPADPNG", TabItemWiiUGamePad},
      {"Wii Remote", ":/DATA_WIIREMOTEPNG", TabControlWiiRemote->parentWidget()},
      {"Wii U Pro Controller", ":/DATA_WIIUPROPNG", TabControlWiiUProController->parentWidget()},
      {"GameCube Controller", ":/DATA_GAMECUBEPNG", TabControlGameCubeController->parentWidget()},
  };
  for (const auto& item : items)
    SideMenu->AddItem(QString::fromLatin1(item.Text), QPixmap(QString::fromLatin1(item.Picture)),
                      TabControlPages->indexOf(item.Page));
  connect(SideMenu, &TSideMenu::PageChosen, TabControlPages, &QStackedWidget::setCurrentIndex);
  SideMenu->List()->setCurrentRow(0);

  // No page takes part in keyboard focus order.
  for (int i = 0; i < TabControlPages->count(); ++i) TabControlPages->widget(i)->setFocusPolicy(Qt::NoFocus);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

TForm1::~TForm1() {
  InputCapture->StopCapture();
  // The parser's last update may still be waiting for this thread; its destructor serves it.
  Parser.reset();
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
  EditPort->setText("80");
  LabelURL = Caption("URL to use in the Wii U Internet Browser:", GroupBoxServer, 16, 120, 245);
  LabelURL->setStyleSheet("font-size: 11px;");
  LabelURL->setObjectName("LabelURL");
  MemoURL = Place(new QPlainTextEdit(GroupBoxServer), 16, 136, 233, 41);
  MemoURL->setObjectName("MemoURL");
  MemoURL->setReadOnly(true);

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
  TrackBarMouseSpeed->setValue(TMouseSpeed::Default);
  Caption("Stick Dead Zone:", GroupBoxConfiguration, 16, 136);
  EditStickDeadZone = Place(new QLineEdit("10", GroupBoxConfiguration), 16, 159, 169, 22);
  EditStickDeadZone->setObjectName("EditStickDeadZone");
  Caption("%", GroupBoxConfiguration, 193, 163, 20);

  MouseSpeed.SetTrackValue(TrackBarMouseSpeed->value());
  connect(TrackBarMouseSpeed, &QSlider::valueChanged, this, [this](int value) { MouseSpeed.SetTrackValue(value); });
  connect(ButtonBrowseVideo, &QPushButton::clicked, this, [this] { ButtonBrowseVideoClick(); });

  if (!Options.Debug) {
    Circle1->hide();
    GroupBoxDebugInfo->hide();
  }
}

TGameControl* TForm1::ControlOf(TMappingFamily family, int n, int part, const char* name) {
  TControllerSet& set = Controllers();
  const TController* controller = nullptr;
  switch (family) {
    case TMappingFamily::GamePad: controller = set.GamePad.get(); break;
    case TMappingFamily::WiiRemote:
      controller = part == 1 ? static_cast<const TController*>(set.Remotes[n]->Nunchuk.get())
                   : part == 2 ? static_cast<const TController*>(set.Remotes[n]->Classic.get())
                               : set.Remotes[n].get();
      break;
    case TMappingFamily::ProController: controller = set.ProControllers[n].get(); break;
    case TMappingFamily::GameCube: controller = set.GameCubes[n].get(); break;
  }
  for (const auto& control : controller->Controls)
    if (control->Name == name) return control.get();
  return nullptr;
}

QWidget* TForm1::BuildMappingPage(TMappingFamily family, int n, QWidget* parent) {
  auto* page = new QWidget(parent);
  for (const TMappingGroup& spec : MappingGroups(family)) {
    QGroupBox* group = Group(QString::fromLatin1(spec.Title), page, spec.Left, spec.Top, spec.Width, spec.Height);
    for (const TMappingColumn& column : spec.Columns) {
      for (const TMappingRow& row : column.Rows) {
        auto* label = new QLabel(QString::fromLatin1(row.Caption), group);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(column.X - 112, row.Y, 104, MappingButtonHeight);
        TGameControl* control = ControlOf(family, n, spec.Part, row.ControlName);
        auto* button = new TMappingButton(control, group);
        button->setGeometry(column.X, row.Y, MappingButtonWidth, MappingButtonHeight);
        button->setObjectName(QStringLiteral("Button%1").arg(QLatin1String(row.ControlName)));
        RegisterButton(button);
        // Controllers numbered 1 start with their start-up codes, the others with nothing.
        ControlBindings.BindControl(control, n == 0 ? StartUpCode(Controllers(), control) : codes::None);
      }
    }
  }
  return page;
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

void TForm1::ShowTouchMark(float left, float top) { ScreenMapping->ShowTouchMark(left, top); }

void TForm1::HideTouchMark() { ScreenMapping->HideTouchMark(); }

void TForm1::SetHeld(const TGameControl* control, bool held) {
  if (TMappingButton* button = ButtonOf(control)) button->SetHeld(held);
}

void TForm1::SetCaption(const TGameControl* control, const std::string& caption) {
  TMappingButton* button = ButtonOf(control);
  if (button && control != Waiting) button->setText(QString::fromStdString(caption));
}

void TForm1::SetCubeAngles(float x, float y, float z) { Viewport3D1->SetRotation(x, y, z); }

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
  ControlBindings.SetAssignment(const_cast<TGameControl*>(Waiting), code);
  EndWaiting();
}

void TForm1::EndWaiting() {
  if (Waiting) {
    const TGameControl* control = Waiting;
    Waiting = nullptr;
    if (TMappingButton* button = ButtonOf(control)) {
      const TControlBinding* binding = ControlBindings.Find(control);
      button->setText(QString::fromStdString(AssignmentName(binding ? binding->Code : codes::None)));
    }
    InputCapture->StopCapture();
  }
  TimerWaiting->stop();
}

// --- Assignment menu -----------------------------------------------------------------------

void TForm1::BuildAssignmentMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  auto addCode = [this](QMenu* menu, AssignmentCode code) {
    QAction* action = menu->addAction(QString::fromStdString(AssignmentName(code)));
    action->setData(static_cast<uint>(code));
    connect(action, &QAction::triggered, this, [this, code] {
      if (PopupComponent) ControlBindings.SetAssignment(PopupComponent->Control(), code);
    });
  };
  QMenu* mouse = PopupMenu1->addMenu(QStringLiteral("Mouse"));
  MouseMenuItem = mouse->menuAction();
  for (AssignmentCode code : {codes::MouseXMinus, codes::MouseXPlus, codes::MouseYMinus, codes::MouseYPlus})
    addCode(mouse, code);
  QAction* detect = PopupMenu1->addAction(QStringLiteral("Detect"));
  connect(detect, &QAction::triggered, this, [this] {
    if (PopupComponent) ButtonDownClick(PopupComponent);
  });
  PopupMenu1->addSeparator();
  QAction* clear = PopupMenu1->addAction(QStringLiteral("Clear"));
  connect(clear, &QAction::triggered, this, [this] {
    if (PopupComponent) ControlBindings.SetAssignment(PopupComponent->Control(), codes::None);
  });
}

void TForm1::ButtonMouseDown(TMappingButton* button, QPoint globalPos) {
  TGameControl* control = button->Control();
  MouseMenuItem->setVisible(control && control->AsAxisButton() != nullptr);
  PopupComponent = button;
  PopupMenu1->popup(globalPos);
}

// --- Media folder --------------------------------------------------------------------------

void TForm1::ButtonBrowseVideoClick() {
  const QString folder =
      Dialogs->ExistingDirectory(this, QStringLiteral("Select media folder"), EditVideoFolder->text());
  if (folder.isEmpty()) return;
  EditVideoFolder->setText(folder);
  emit MediaFolderChosen(QDir::toNativeSeparators(QDir(folder).absolutePath()) + QDir::separator());
}

}  // namespace kestrova
