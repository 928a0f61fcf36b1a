#include "ui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <iostream>

#include "mapping/assignment_code.h"
#include "mapping/startup_bindings.h"
#include "settings/settings_store.h"
#include "system/utf8_path.h"
#include "ui/app_style.h"
#include "ui/cube_view.h"
#include "ui/greyed_reason.h"

namespace kestrova {

// Starts at 1 because argument 0 is the program itself. Only a switch of exactly two characters
// counts: "-d", "-D", "/d" and "/D" match, "-debug" does not. The size is tested first, so an
// empty argument is never indexed.
bool HasDebugSwitch(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a.size() == 2 && (a[0] == '-' || a[0] == '/') && a[1].toLower() == 'd') return true;
  }
  return false;
}

TForm1::TForm1(const TProgramOptions& options, IUserDialogs* dialogs, const TWindowOptions& window, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FrameView(*this, std::chrono::milliseconds(FrameMs()), [this] { HandOver.Post(); }),
      // The timer may have shown the frame since a pass asked for it.
      HandOver([this] {
        if (FrameView.Due()) ShowViewFrame();
      }),
      Core(TProgramCore::Connected(options.Output, FrameView, TConsoleSwitches::OnFaceThread, WarningStream)),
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

  BuildPages();
  ConnectSettingsPage();

  // Messages come up to a few hundred a second, on the threads that handle them; the widgets
  // change at most once per frame (FrameMs), and this thread wakes only for that. The pass that
  // completes a frame with changes waiting asks for it; the timer shows the last changes once
  // messages stop (and a tap's release). It runs from each frame shown, a little longer than a
  // frame, so that it never comes just before the message that completes the next one, and it is
  // precise (a coarse one keeps to a grid of its own).
  ViewFrameTimer = new QTimer(this);
  ViewFrameTimer->setSingleShot(true);
  ViewFrameTimer->setTimerType(Qt::PreciseTimer);
  connect(ViewFrameTimer, &QTimer::timeout, this, [this] { ShowViewFrame(); });

  // Key capture: a click waits up to 4 s for a key, mouse button or wheel turn.
  TimerWaiting = new QTimer(this);
  TimerWaiting->setInterval(4000);
  connect(TimerWaiting, &QTimer::timeout, this, [this] { EndWaiting(); });
  InputCapture = new TInputCapture(this);
  connect(InputCapture, &TInputCapture::Captured, this, [this](AssignmentCode code) { InputCaptured(code); });

  // The menu offers what the output devices have, and says why the others are missing.
  BuildAssignmentMenu(Core->AssignmentMenu());
  ShowMessages();

  BuildSideMenu();
  // The layer chooser goes with the mapping pages; between the pages' list and the profile bar
  // the list's items stay where they are whether it shows or not.
  Layers = new TLayerChooser;
  Menu->AddFooter(Layers);
  Layers->setVisible(TabControlPages->currentIndex() != PageIndex(Settings));
  connect(Menu, &TSideMenu::PageChosen, Layers, [this](int page) { Layers->setVisible(page != PageIndex(Settings)); });
  connect(Layers, &TLayerChooser::LayerChosen, this, [this] {
    EndWaiting();
    ShowCodes();
  });
  ConnectProfileEvents();
  Profiles = new TProfileBar(*Core, *Dialogs);
  Menu->AddFooter(Profiles);
  connect(Profiles, &TProfileBar::Message, this, [this](const QString& text) { Tell(text.toStdString()); });
  FitToScreen(QGuiApplication::primaryScreen());

  // The server state is mirrored whenever the event loop has nothing left to do. So is a change
  // this thread made to the view (a profile switch lets go of the highlights), which no pass
  // asks a frame for.
  if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance())
    connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      ApplicationIdle();
      if (!ViewFrameTimer->isActive() && FrameView.Pending()) ViewFrameTimer->start(FrameView.UntilDue());
    });
  if (WindowOptions.TrayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable())) BuildTray();
  Settings->SetTrayAvailable(TrayIcon != nullptr);
  if (WindowOptions.Preferences) {
    PreferencesTimer = new QTimer(this);
    PreferencesTimer->setSingleShot(true);
    PreferencesTimer->setInterval(500);  // a slider drag is one write
    connect(PreferencesTimer, &QTimer::timeout, this, [this] { SavePreferences(); });
    connect(Settings, &TSettingsPage::Chosen, this, [this](const QString& key, const QString& value) { Remember(key, value); });
    connect(Profiles, &TProfileBar::AutoSwitchChosen, this,
            [this](bool on) { Remember(QStringLiteral("auto-switch"), on ? QStringLiteral("on") : QStringLiteral("off")); });
  }
}

// Callbacks on other threads call this directly, so it touches no widget and queues ShowMessages
// instead. The queueing depends on what Add returns, so a call for which it returns false leaves
// the display as it is.
void TForm1::Tell(const std::string& text) {
  if (Messages.Add(text)) QMetaObject::invokeMethod(this, [this] { ShowMessages(); }, Qt::QueuedConnection);
}

// Goes to the error stream as well, so a run from a terminal shows it even when the window stays
// hidden.
void TForm1::TellWarning(const std::string& line) {
  std::cerr << line << std::endl;
  Tell(line);
}

void TForm1::ShowMessages() { Settings->ShowMessages(Messages.Newest()); }

// The order matters. The listener holds this window, so it is removed first; keeping the settings
// reads the core and must come before the core is reset; and the capture is stopped so that no
// input arrives while things are taken down.
TForm1::~TForm1() {
  ErrorReporter.SetListener(nullptr);
  KeepCurrentSettings();
  SavePreferences();
  InputCapture->StopCapture();
  // Before any widget goes: the passes tell the frame view, and a console's profile switch waits
  // for this thread.
  Core.reset();
  ControlButtons.clear();
}

void TForm1::BuildPages() {
  Settings = new TSettingsPage(*Core, *Dialogs, Options, WindowOptions);
  AddPage(Settings);
  TControllerSet& controllers = Controllers();
  GamePad = new TGamePadPage(*controllers.GamePad, Core->Regions(), Core->Motion());
  GamePad->setObjectName("TabItemWiiUGamePad");
  AddMappingPage(GamePad, true);
  TScreenMappingEditor* screenMapping = &GamePad->ScreenMapping();
  connect(screenMapping, &TScreenMappingEditor::ButtonAdded, this, [this](TMappingButton* button) {
    RegisterButton(button);
    ShowCode(button->Control());
  });
  connect(screenMapping, &TScreenMappingEditor::ButtonRemoving, this,
          [this](TMappingButton* button) { UnregisterButton(button); });
  connect(screenMapping, &TScreenMappingEditor::CaptionRefused, this,
          [this](const QString& text) { Dialogs->ShowError(this, text); });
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
}

void TForm1::ConnectSettingsPage() {
  connect(Settings, &TSettingsPage::Message, this, [this](const QString& text) { Tell(text.toStdString()); });
  // The tray tells it too while the window is hidden.
  connect(Settings, &TSettingsPage::Notice, this, [this](const QString& text) {
    Tell(text.toStdString());
    if (TrayIcon && !isVisible()) TrayIcon->Tell(text);
  });
  connect(Settings, &TSettingsPage::AddressChanged, this, [this](const QString& address) {
    if (TrayIcon) TrayIcon->SetAddress(address);
  });
  connect(Settings, &TSettingsPage::AnyConsoleChanged, this, [this](bool any) {
    if (TrayIcon) TrayIcon->PairAction()->setEnabled(!any);
  });
  connect(Settings->LoadButton(), &QPushButton::clicked, this, [this] { ButtonLoadSettingsClick(); });
  connect(Settings->SaveButton(), &QPushButton::clicked, this, [this] { ButtonSaveSettingsClick(); });
}

void TForm1::BuildSideMenu() {
  const struct {
    const char* Text;
    const char* Picture;
    QWidget* Page;
  } items[] = {
      {"Settings", ":/DATA_SETTINGSPNG", Settings},
      {"Wii U GamePad", ":/DATA_WIIUGAMEPADPNG", GamePad},
      {"Wii Remote", ":/DATA_WIIREMOTEPNG", Remotes},
      {"Wii U Pro Controller", ":/DATA_WIIUPROPNG", ProControllers},
      {"GameCube Controller", ":/DATA_GAMECUBEPNG", GameCubes},
  };
  for (const auto& item : items)
    Menu->AddItem(QString::fromLatin1(item.Text), QPixmap(QString::fromLatin1(item.Picture)), PageIndex(item.Page));
  connect(Menu, &TSideMenu::PageChosen, TabControlPages, &QStackedWidget::setCurrentIndex);
  Menu->List()->setCurrentRow(0);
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

// The map is keyed by control, so a button without one is left out and gets no handlers. A left
// click starts a capture, and the right button opens the assignment menu.
void TForm1::RegisterButton(TMappingButton* button) {
  if (!button->Control()) return;
  ControlButtons[button->Control()] = button;
  connect(button, &QPushButton::clicked, this, [this, button] { ButtonDownClick(button); });
  connect(button, &TMappingButton::RightPressed, this,
          [this](TMappingButton* b, QPoint pos) { ButtonMouseDown(b, pos); });
}

// Clears the three places that may still hold the button: the wait, the menu's target and the map.
// The wait is ended here rather than by EndWaiting, which would first write a caption to a button
// that is about to go.
void TForm1::UnregisterButton(TMappingButton* button) {
  if (Waiting == button->Control()) {
    Waiting = nullptr;
    InputCapture->StopCapture();
    TimerWaiting->stop();
  }
  if (PopupComponent == button) PopupComponent = nullptr;
  ControlButtons.erase(button->Control());
}

// Returns null for a control that has no button at present, so callers must test the result.
TMappingButton* TForm1::ButtonOf(const TGameControl* control) const {
  auto it = ControlButtons.find(control);
  return it == ControlButtons.end() ? nullptr : it->second;
}

// --- What the update cycle shows -----------------------------------------------------------

void TForm1::ShowRequestMeanTime(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
  Settings->ShowRequestMeanTime(shown);
}

void TForm1::LightLamp() {
  Settings->LightLamp();
  // Passed on again every TFrameView::InputInterval while messages come.
  if (TrayIcon) TrayIcon->NoteInput();
}

void TForm1::ShowTouchMark(float left, float top) { GamePad->ScreenMapping().ShowTouchMark(left, top); }

void TForm1::HideTouchMark() { GamePad->ScreenMapping().HideTouchMark(); }

void TForm1::SetHeld(const TGameControl* control, bool held) {
  // Not every control need have a button at this moment, a removed screen region for one, so a
  // miss is passed over.
  if (TMappingButton* button = ButtonOf(control)) button->SetHeld(held);
}

void TForm1::SetCaption(const TGameControl* control, const std::string& caption) {
  // The bindings caption the base code; a chosen layer shows its own.
  if (Core && Core->Bindings().Find(control)) return ShowCode(control);
  TMappingButton* button = ButtonOf(control);
  if (button && control != Waiting) button->setText(QString::fromStdString(caption));
}

namespace {

QString LayerList(const TControlBinding& binding) {
  QStringList layers;
  for (int layer = 1; layer <= codes::LayerCount; ++layer)
    if (binding.HasLayerCode(layer)) layers << QString::number(layer);
  if (layers.isEmpty()) return {};
  if (layers.size() == 1) return QStringLiteral("A code of its own in layer %1.").arg(layers.front());
  const QString last = layers.takeLast();
  return QStringLiteral("Codes of its own in layers %1 and %2.").arg(layers.join(QStringLiteral(", ")), last);
}

}  // namespace

void TForm1::ShowCode(const TGameControl* control) {
  TMappingButton* button = ButtonOf(control);
  if (!button || control == Waiting) return;
  const TControlBinding* binding = Core->Bindings().Find(control);
  const int layer = Layers ? Layers->Layer() : 0;
  const AssignmentCode code = binding ? binding->CodeIn(layer) : codes::None;
  const bool own = layer == 0 || (binding && binding->HasLayerCode(layer));
  const uint8_t turbo = binding ? binding->TurboIn(layer) : 0;
  button->SetCaption(QString::fromStdString(AssignmentName(code)), turbo);
  button->SetFallsThrough(!own);
  QString tip;
  if (layer == 0)
    tip = binding ? LayerList(*binding) : QString();
  else if (own)
    tip = QStringLiteral("Layer %1: the control's own code there.").arg(layer);
  else
    tip = QStringLiteral("Layer %1: no code of its own; the control does what the base does.").arg(layer);
  if (turbo != 0) {
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += QStringLiteral("Turbo: pressed %1 times a second while held.").arg(turbo);
  }
  button->setToolTip(tip);
}

void TForm1::ShowCodes() {
  for (const auto& [control, button] : ControlButtons) ShowCode(control);
  std::array<int, codes::LayerCount> inUse{};
  for (const auto& [control, binding] : Core->Bindings())
    for (int layer = 1; layer <= codes::LayerCount; ++layer)
      if (binding.HasLayerCode(layer)) ++inUse[static_cast<size_t>(layer - 1)];
  if (Layers) Layers->ShowLayersInUse(inUse);
}

void TForm1::Assign(TGameControl* control, AssignmentCode code) {
  const int layer = Layers->Layer();
  if (layer == 0)
    Core->Bindings().SetAssignment(control, code);
  else
    Core->Bindings().SetLayerCode(control, layer, code);
  ShowCodes();
}

void TForm1::ClearCode(TGameControl* control) {
  const int layer = Layers->Layer();
  if (layer == 0)
    Core->Bindings().SetAssignment(control, codes::None);
  else
    Core->Bindings().ClearLayerCode(control, layer);
  ShowCodes();
}

void TForm1::SetCubeAngles(float x, float y, float z) { Settings->Cube()->SetRotation(x, y, z); }

void TForm1::ShowGyroRate(float x, float y) { GamePad->Motion().ShowRate(x, y); }

int TForm1::FrameMs() {
  // 20 frames a second, below any screen's rate: every frame costs the main thread as much as
  // several messages (mostly the window system's share, however little changed). A touch, a
  // tilt and a stick are still followed by eye, and a tap shows for a whole frame.
  return 50;
}

void TForm1::ShowViewFrame() {
  if (FrameView.ApplyFrame()) ViewFrameTimer->start(FrameMs() + 5);
}

// --- Key capture ---------------------------------------------------------------------------

void TForm1::ButtonDownClick(TMappingButton* button) {
  // Finishes a wait that may still be open, so the earlier button gets its caption back and the
  // new one has its full 4 seconds.
  EndWaiting();
  InputCapture->StartCapture();
  button->setText(QStringLiteral("[Waiting]"));
  // Set after the button's text and before the event loop runs again, so a captured code finds the
  // control it belongs to.
  Waiting = button->Control();
  TimerWaiting->start();
}

void TForm1::InputCaptured(AssignmentCode code) {
  if (!Waiting) return;
  TGameControl* control = const_cast<TGameControl*>(Waiting);
  EndWaiting();
  Assign(control, code);
}

void TForm1::EndWaiting() {
  if (Waiting) {
    const TGameControl* control = Waiting;
    Waiting = nullptr;
    ShowCode(control);
    InputCapture->StopCapture();
  }
  TimerWaiting->stop();
}

// --- Assignment menu -----------------------------------------------------------------------

namespace {

// An entry's text, with the profile a Profile n entry stands for ("Profile 2 (Racing)"); "&" in a
// name would make the next letter a shortcut.
QString MenuText(const TMenuItem& item) {
  QString text = QString::fromStdString(item.Text);
  if (!item.Detail.empty())
    text += QStringLiteral(" (") + QString::fromStdString(item.Detail).replace(QLatin1Char('&'), QStringLiteral("&&")) +
            QStringLiteral(")");
  return text;
}

}  // namespace

void TForm1::BuildAssignmentMenu(const TAssignmentMenu& menu) {
  AssignmentMenu = menu;
  delete PopupMenu1;  // with the Turbo submenu and its rates
  TurboRates = nullptr;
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
        action = menu->addAction(MenuText(item));
        const AssignmentCode code = item.Code;
        connect(action, &QAction::triggered, this, [this, code] {
          if (PopupComponent) Assign(PopupComponent->Control(), code);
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
          if (PopupComponent) ClearCode(PopupComponent->Control());
        });
        break;
      case TMenuRole::Turbo:
        // Rates are only in TurboItem, whose actions ShowTurboFor makes at each opening; one
        // elsewhere in the tree would set nothing.
        action = menu->addAction(QString::fromStdString(item.Text));
        action->setEnabled(false);
        break;
    }
    action->setData(static_cast<uint>(item.Code));
    action->setVisible(!item.Hidden);
  };
  TurboMenu = nullptr;
  SilenceMenuItem = nullptr;
  for (const TMenuItem& item : AssignmentMenu.Items) {
    // Turbo sets no code: it goes before the separator that sets Clear apart.
    if (item.Role == TMenuRole::Separator && !TurboMenu)
      TurboMenu = PopupMenu1->addMenu(QString::fromStdString(AssignmentMenu.TurboItem.Text));
    // In a layer, Clear lets the base's code act again; doing nothing there is a code of its own.
    if (item.Role == TMenuRole::Clear && !SilenceMenuItem) {
      SilenceMenuItem = PopupMenu1->addAction(QStringLiteral("Nothing in this layer"));
      SilenceMenuItem->setToolTip(QStringLiteral("The control does nothing while this layer is active."));
      SilenceMenuItem->setVisible(false);
      connect(SilenceMenuItem, &QAction::triggered, this, [this] {
        if (PopupComponent) Assign(PopupComponent->Control(), codes::None);
      });
    }
    add(PopupMenu1, item);
  }
  if (!TurboMenu) TurboMenu = PopupMenu1->addMenu(QString::fromStdString(AssignmentMenu.TurboItem.Text));
  TurboMenu->setObjectName("TurboMenu");
  TurboMenu->menuAction()->setVisible(false);
  MouseMenuItem = PopupMenu1->actions().constFirst();
  ShowProfileNames();
}

void TForm1::ShowProfileNames() {
  if (!PopupMenu1 || !Core->HasProfiles()) return;
  AssignmentMenu.SetProfiles(Core->ListProfiles());
  std::map<AssignmentCode, const TMenuItem*> items;
  for (const TMenuItem& item : AssignmentMenu.ProfilesItem().Children) items[item.Code] = &item;
  // In place: the menu may be open while a console switches.
  std::function<void(QMenu*)> visit = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (QMenu* sub = action->menu()) {
        visit(sub);
        continue;
      }
      const auto found = items.find(action->data().toUInt());
      if (found == items.end() || found->second->Role != TMenuRole::Assign) continue;
      action->setText(MenuText(*found->second));
      action->setVisible(!found->second->Hidden);
    }
  };
  visit(PopupMenu1);
}

void TForm1::ButtonMouseDown(TMappingButton* button, QPoint globalPos) {
  TGameControl* control = button->Control();
  ShowTurboFor(control);
  MouseMenuItem->setVisible(!AssignmentMenu.MouseItem().Hidden);
  if (SilenceMenuItem) SilenceMenuItem->setVisible(Layers->Layer() != 0);
  PopupComponent = button;
  PopupMenu1->popup(globalPos);
}

void TForm1::ShowTurboFor(TGameControl* control) {
  const int layer = Layers->Layer();
  AssignmentMenu.ShowFor(control, Core->Bindings().Find(control), layer);
  const TMenuItem& turbo = AssignmentMenu.TurboItem;
  TurboMenu->clear();
  delete TurboRates;
  auto* rates = TurboRates = new QActionGroup(TurboMenu);
  for (const TMenuItem& item : turbo.Children) {
    QAction* action = TurboMenu->addAction(QString::fromStdString(item.Text));
    action->setCheckable(true);
    action->setChecked(item.Checked);
    rates->addAction(action);
    const uint8_t rate = item.TurboRate;
    connect(action, &QAction::triggered, this, [this, layer, rate] {
      if (!PopupComponent) return;
      // The rates were offered for this layer's code; one that changed meanwhile (a profile
      // switched from a console) may no longer repeat.
      if (!Core->Bindings().SetTurbo(PopupComponent->Control(), layer, rate))
        Tell("Turbo was not set: the control's code can no longer repeat.");
      ShowCodes();
    });
  }
  TurboMenu->menuAction()->setVisible(!turbo.Hidden);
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
  // The name is remembered only when LoadSettingsFile reports that the file was applied.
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
    // The bindings caption base codes only; a file's layers come with no caption.
    ShowCodes();
    return result.Applied;
  } catch (const std::exception& e) {
    // A load that stopped part-way keeps what it applied, regions included.
    if (regions.size() != regionsBefore || regions.RegionCounter() != counterBefore)
      GamePad->ScreenMapping().Reload(regions.FirstEnabled());
    ShowCodes();
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
    return false;
  }
}

// --- Server state ----------------------------------------------------------------------------

void TForm1::ApplicationIdle() {
  const bool running = Settings->ServerActive();
  if (running == ServerRunning) return;
  ServerRunning = running;
  if (TrayIcon) TrayIcon->SetListening(running);
  Settings->ShowServerRunning(running);
  if (!running) {
    FrameView.Forget();
    HideTouchMark();
    Settings->Cube()->ResetRotation();
    for (const auto& [control, button] : ControlButtons) button->SetHeld(false);
  }
}

// --- Preferences and the tray ----------------------------------------------------------------

void TForm1::Remember(const QString& key, const QString& value) {
  if (!WindowOptions.Preferences || !PreferencesTimer) return;
  WindowOptions.Preferences->Set(key.toStdString(), value.toStdString());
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

void TForm1::KeepCurrentSettings() {
  try {
    Core->KeepProfile();
  } catch (const std::exception& e) {
    // Told once; the next change tries again.
    if (CurrentSettingsErrorShown) return;
    CurrentSettingsErrorShown = true;
    TellWarning(std::string("kestrova: the settings could not be kept: ") + e.what());
  }
}

void TForm1::ProfileActivated(const TProfileChange& change) {
  // The views show the new profile's regions and motion; the mapping buttons follow the bindings.
  EndWaiting();
  GamePad->ScreenMapping().Reload(Core->Regions().FirstEnabled());
  GamePad->Motion().ShowSettings();
  ShowCodes();
  ShowProfiles();
  std::string line = ProfileChangeLine(change);
  line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  Tell(line + ".");
  if (!change.Note.empty()) TellWarning("kestrova: " + change.Note);
}

void TForm1::ShowProfiles() {
  Profiles->ShowProfiles();
  ShowProfileNames();
  if (TrayIcon) TrayIcon->SetProfiles(Core->ListProfiles(), Core->ActiveProfile());
}

void TForm1::ChooseProfile(const std::string& name) {
  try {
    Core->ActivateProfile(name);
  } catch (const std::exception& e) {
    Dialogs->ShowError(this, QString::fromStdString(e.what()));
  }
  // A refused choice leaves the menus showing the profile that stayed.
  ShowProfiles();
}

void TForm1::ConnectProfileEvents() {
  TProfileEvents events;
  // Switches come on this thread (a console's and the program in front's are handed to it); one
  // from elsewhere is posted.
  events.Activated = [this](const TProfileChange& change) {
    if (QThread::currentThread() == thread())
      ProfileActivated(change);
    else
      QMetaObject::invokeMethod(this, [this, change] { ProfileActivated(change); }, Qt::QueuedConnection);
  };
  events.ListChanged = [this] { QMetaObject::invokeMethod(this, [this] { ShowProfiles(); }, Qt::QueuedConnection); };
  events.SwitchPending = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (Core) Core->ServeProfileSwitch();
        },
        Qt::QueuedConnection);
  };
  events.AutoSwitchStopped = [this](const std::string& reason) { Tell(reason); };
  Core->SetProfileEvents(std::move(events));
}

void TForm1::Launch() {
  // First, before anything shows: a --profile that names no profile ends the start here.
  const TProfileStart start = Core->OpenProfiles(Options, WindowOptions.Preferences, true);
  if (!WindowOptions.PreferencesNote.empty())
    Dialogs->ShowError(this, QString::fromStdString(WindowOptions.PreferencesNote));
  // The active profile; over it a file named on the command line, or, when the user has no
  // settings of their own yet, the file the preferences remember from before.
  GamePad->ScreenMapping().Reload(Core->Regions().FirstEnabled());
  GamePad->Motion().ShowSettings();
  const bool found = start.Loaded && !Options.SettingsFileNamed();
  if (!found && !Options.SettingsFile.empty()) LoadSettingsFile(QString::fromStdString(Options.SettingsFile));
  ShowCodes();
  if (!start.Note.empty()) {
    TellWarning("kestrova: " + start.Note);
    Dialogs->ShowError(this, QString::fromStdString(start.Note));
  }
  if (!start.Name.empty()) Tell("Profile \"" + start.Name + "\" is active.");
  // Wayland, no display: the window says why profiles do not follow the program in front.
  if (const std::string problem = Core->AutoSwitchProblem(); !problem.empty()) Tell(problem);
  ShowProfiles();
  if (Core->HasProfiles()) {
    CurrentSettingsTimer = new QTimer(this);
    CurrentSettingsTimer->setInterval(250);
    connect(CurrentSettingsTimer, &QTimer::timeout, this, [this] { KeepCurrentSettings(); });
    CurrentSettingsTimer->start();
  }
  if (WindowOptions.StartMinimised && TrayIcon)
    TrayIcon->Tell(QStringLiteral("Kestrova is in the tray."));
  else
    show();
  if (WindowOptions.StartServer) Settings->ButtonStartClick();
}

void TForm1::BringToFront() {
  // Also brings back a minimised or hidden window; raising and activating alone would not.
  showNormal();
  raise();
  activateWindow();
}

void TForm1::BuildTray() {
  TrayIcon = new TTray(this);
  TrayIcon->OnStart = [this] { Settings->ButtonStartClick(); };
  TrayIcon->OnStop = [this] { Settings->ButtonStopClick(); };
  // The code is read off the settings page, so the window comes up with it.
  TrayIcon->OnPair = [this] {
    TrayIcon->OnShow();
    Menu->List()->setCurrentRow(0);
    Settings->ButtonPairConsoleClick();
  };
  TrayIcon->OnShow = [this] { BringToFront(); };
  TrayIcon->OnProfile = [this](const std::string& name) { ChooseProfile(name); };
  TrayIcon->OnQuit = [this] {
    Quitting = true;
    close();
    QCoreApplication::quit();
  };
  ExplainWhenGreyed(TrayIcon->PairAction(), AnyConsoleText);
  TrayIcon->PairAction()->setEnabled(!Settings->AnyConsole());
  TrayIcon->SetListening(ServerRunning);
  TrayIcon->SetAddress(Settings->AddressText().section(QLatin1Char('\n'), 0, 0));
  TrayIcon->Show();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A window opened in the tray goes back there too.
  if (TrayIcon && !Quitting && (Settings->CloseToTray() || WindowOptions.StartMinimised)) {
    // The server keeps running; the tray's menu quits.
    hide();
    event->ignore();
    if (!ToldAboutTray) {
      ToldAboutTray = true;
      TrayIcon->Tell(QStringLiteral("Kestrova keeps running here. Choose Quit from this icon's menu to end it."));
    }
    return;
  }
  event->accept();
}

}  // namespace kestrova
