#pragma once
// The window's place in the system tray: an icon that shows whether the server is stopped,
// listening, or receiving input right now, and a menu to start or stop it, show the window, pair a
// console and quit. The window decides what the actions do.

#include <QObject>
#include <QIcon>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kestrova {

class TTray : public QObject {
  Q_OBJECT

 public:
  enum class TState { Stopped, Listening, Input };

  explicit TTray(QObject* parent = nullptr);
  ~TTray() override;

  std::function<void()> OnStart, OnStop, OnShow, OnPair, OnQuit;

  // Shows the icon in the tray.
  void Show();
  // The server's state; the menu offers Start or Stop to match.
  void SetListening(bool listening);
  // What the console enters (the first address line); the tooltip shows it while listening.
  void SetAddress(const QString& address);
  // A message arrived: the icon shows input until a second passes without one.
  void NoteInput();
  TState State() const { return Shown; }
  // A short balloon message, where the tray shows them.
  void Tell(const QString& text);

  QMenu* Menu() const { return TrayMenu; }
  QAction* StartStopAction() const { return StartStop; }
  QAction* ShowAction() const { return ShowWindow; }
  QAction* PairAction() const { return PairConsole; }
  QAction* QuitAction() const { return Quit; }
  QSystemTrayIcon* Icon() const { return TrayIcon; }

 private:
  void SetState(TState state);

  QSystemTrayIcon* TrayIcon;
  QMenu* TrayMenu;
  QAction* StartStop;
  QAction* ShowWindow;
  QAction* PairConsole;
  QAction* Quit;
  QTimer* InputTimer;
  QIcon Icons[3];
  QString Address;
  TState Shown = TState::Stopped;
  bool Listening = false;
  uint64_t Inputs = 0, InputsAtTimer = 0;
};

}  // namespace kestrova
