#pragma once
// The window's place in the system tray: an icon that shows whether the server is stopped,
// listening, or receiving input right now, and a menu to start or stop it, show the window, pair a
// console, choose a profile and quit. The window decides what the actions do.

#include <QObject>
#include <QIcon>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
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
  // A profile chosen in the Profiles submenu (by name).
  std::function<void(const std::string& name)> OnProfile;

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
  // The Profiles submenu: one entry per name, the active one checked. No names: no submenu.
  void SetProfiles(const std::vector<std::string>& names, const std::string& active);

  QMenu* Menu() const { return TrayMenu; }
  QAction* StartStopAction() const { return StartStop; }
  QAction* ShowAction() const { return ShowWindow; }
  QAction* PairAction() const { return PairConsole; }
  QAction* QuitAction() const { return Quit; }
  // The Profiles submenu's entry in the menu (hidden while there are no profiles), and the submenu.
  QAction* ProfilesAction() const { return ProfilesEntry; }
  QMenu* ProfilesMenu() const { return Profiles; }
  QSystemTrayIcon* Icon() const { return TrayIcon; }

 private:
  void SetState(TState state);

  QSystemTrayIcon* TrayIcon;
  QMenu* TrayMenu;
  QAction* StartStop;
  QAction* ShowWindow;
  QAction* PairConsole;
  QAction* ProfilesEntry;
  QMenu* Profiles;
  QActionGroup* ProfileChoices;
  QAction* Quit;
  QTimer* InputTimer;
  QIcon Icons[3];
  QString Address;
  TState Shown = TState::Stopped;
  bool Listening = false;
  uint64_t Inputs = 0, InputsAtTimer = 0;
};

}  // namespace kestrova
