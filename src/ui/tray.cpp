#include "ui/tray.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

namespace kestrova {

namespace {

// The program's picture with a dot in the lower right corner in the state's colour.
QIcon StateIcon(const QColor& dot) {
  QPixmap picture(64, 64);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawPixmap(picture.rect(), QPixmap(QStringLiteral(":/DATA_APPPNG")));
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(dot);
  // The dot ends at 36 + 26 = 62 and half of the 3 wide pen adds 1.5, so the white ring ends at
  // 63.5, just inside the 64 pixel picture.
  painter.drawEllipse(QRectF(36, 36, 26, 26));
  painter.end();
  return QIcon(picture);
}

const char* StateText(TTray::TState state) {
  switch (state) {
    case TTray::TState::Stopped: return "Kestrova: stopped";
    case TTray::TState::Listening: return "Kestrova: listening";
    case TTray::TState::Input: return "Kestrova: input arriving";
  }
  return "Kestrova";
}

}  // namespace

TTray::TTray(QObject* parent) : QObject(parent) {
  Icons[static_cast<int>(TState::Stopped)] = StateIcon(QColor(0x9A, 0x9A, 0x9A));
  Icons[static_cast<int>(TState::Listening)] = StateIcon(QColor(0x2E, 0x8B, 0x3C));
  Icons[static_cast<int>(TState::Input)] = StateIcon(QColor(0xF5, 0x8C, 0x28));

  TrayMenu = new QMenu;
  // A greyed entry tells why.
  TrayMenu->setToolTipsVisible(true);
  StartStop = TrayMenu->addAction(QStringLiteral("Start"));
  ShowWindow = TrayMenu->addAction(QStringLiteral("Show"));
  PairConsole = TrayMenu->addAction(QStringLiteral("Pair a console…"));
  Profiles = new QMenu(QStringLiteral("Profiles"), TrayMenu);
  ProfilesEntry = TrayMenu->addMenu(Profiles);
  ProfilesEntry->setVisible(false);
  ProfileChoices = new QActionGroup(Profiles);
  ProfileChoices->setExclusive(true);
  TrayMenu->addSeparator();
  Quit = TrayMenu->addAction(QStringLiteral("Quit"));
  connect(StartStop, &QAction::triggered, this, [this] {
    const auto& action = Listening ? OnStop : OnStart;
    if (action) action();
  });
  connect(ShowWindow, &QAction::triggered, this, [this] {
    if (OnShow) OnShow();
  });
  connect(PairConsole, &QAction::triggered, this, [this] {
    if (OnPair) OnPair();
  });
  connect(Quit, &QAction::triggered, this, [this] {
    if (OnQuit) OnQuit();
  });

  TrayIcon = new QSystemTrayIcon(this);
  TrayIcon->setContextMenu(TrayMenu);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && OnShow) OnShow();
  });

  // Input shows for a second after the last message; checked once a second while it arrives, so
  // a steady stream costs one wake-up a second and silence none.
  InputTimer = new QTimer(this);
  InputTimer->setSingleShot(true);
  InputTimer->setInterval(1000);
  connect(InputTimer, &QTimer::timeout, this, [this] {
    if (Inputs != InputsAtTimer && Listening) {
      InputsAtTimer = Inputs;
      InputTimer->start();
      return;
    }
    SetState(Listening ? TState::Listening : TState::Stopped);
  });
  SetState(TState::Stopped);
}

TTray::~TTray() { delete TrayMenu; }

void TTray::Show() { TrayIcon->show(); }

void TTray::SetState(TState state) {
  Shown = state;
  TrayIcon->setIcon(Icons[static_cast<int>(state)]);
  QString tip = QString::fromLatin1(StateText(state));
  if (state != TState::Stopped && !Address.isEmpty()) tip += QStringLiteral(" at ") + Address;
  TrayIcon->setToolTip(tip);
}

void TTray::SetAddress(const QString& address) {
  Address = address;
  SetState(Shown);
}

void TTray::SetListening(bool listening) {
  Listening = listening;
  StartStop->setText(listening ? QStringLiteral("Stop") : QStringLiteral("Start"));
  // A timer left running would make NoteInput return early after a quick restart, and the icon
  // would not show the new input.
  if (!listening) InputTimer->stop();
  SetState(listening ? TState::Listening : TState::Stopped);
}

void TTray::NoteInput() {
  ++Inputs;
  // While the timer runs, counting is enough: its next check finds the difference.
  if (!Listening || InputTimer->isActive()) return;
  InputsAtTimer = Inputs;
  SetState(TState::Input);
  InputTimer->start();
}

void TTray::SetProfiles(const std::vector<std::string>& names, const std::string& active) {
  for (QAction* action : ProfileChoices->actions()) {
    ProfileChoices->removeAction(action);
    delete action;
  }
  for (const std::string& name : names) {
    // "&" would make the next letter a shortcut.
    QAction* action = Profiles->addAction(QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    action->setCheckable(true);
    action->setChecked(name == active);
    action->setData(QString::fromStdString(name));
    ProfileChoices->addAction(action);
    connect(action, &QAction::triggered, this, [this, name] {
      if (OnProfile) OnProfile(name);
    });
  }
  ProfilesEntry->setVisible(!names.empty());
}

void TTray::Tell(const QString& text) {
  // The text is dropped when the icon is hidden or the tray has no balloons.
  if (TrayIcon->isVisible() && QSystemTrayIcon::supportsMessages())
    TrayIcon->showMessage(QStringLiteral("Kestrova"), text, Icons[static_cast<int>(Shown)], 4000);
}

}  // namespace kestrova
