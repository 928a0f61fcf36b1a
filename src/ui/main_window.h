#pragma once
// TForm1: the program's window. A side menu switches between the settings page and one mapping
// page per controller family; every control has a mapping button that shows and edits its code.
// The window is a face over the core objects it owns: the parser with the controllers, the
// bindings, the screen regions, the mouse speed and the output devices.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_address.h"
#include "app/preferences.h"
#include "app/program_core.h"
#include "controllers/controller_set.h"
#include "system/error_report.h"
#include "ui/frame_view.h"
#include "system/main_thread.h"
#include "mapping/update_view.h"
#include "mapping/assignment_menu.h"
#include "mapping/control_bindings.h"
#include "mapping/screen_regions.h"
#include "settings/current_settings.h"
#include "ui/cube_view.h"
#include "ui/hand_over_events.h"
#include "ui/input_capture.h"
#include "ui/mapping_button.h"
#include "ui/gamepad_page.h"
#include "ui/mapping_page.h"
#include "ui/message_board.h"
#include "ui/motion_group.h"
#include "ui/tray.h"
#include "ui/screen_mapping_editor.h"
#include "ui/side_menu.h"
#include "ui/user_dialogs.h"

namespace kestrova {

// What only the window starts with: its own start-up choices and where the user's choices are
// remembered. What both faces start with is TProgramOptions.
struct TWindowOptions {
  // Start the server once the window is open; open hidden in the system tray.
  bool StartServer = false;
  bool StartMinimised = false;
  // Closing the window hides it in the tray instead of ending the program.
  bool CloseToTray = false;
  // Where the user's choices are remembered (null: nowhere), and what loading it had to say.
  TPreferences* Preferences = nullptr;
  std::string PreferencesNote;
  // Whether there is a system tray to close to; unset asks the desktop.
  std::optional<bool> TrayAvailable;
};

// The preferences' own start-up choices; the window remembers the user's later choices there
// (null: nowhere).
TWindowOptions WindowOptionsFrom(TPreferences* preferences);

// The first line of the start failure message box; why follows below it.
inline constexpr const char* ServerStartFailedText =
    "Server could not be started! Try changing the port number and click on Start again. Your firewall may also "
    "block this application.";

// Whether the command line holds the switch "d" ("-d" or "/d", any case); arguments[0] is the
// program.
bool HasDebugSwitch(const QStringList& arguments);

class TForm1 : public QWidget, public IUpdateView {
  Q_OBJECT
 public:
  // options: what the settings page and the core start with (the preferences, then the command
  // line); dialogs: message boxes and file dialogs, null for the standard Qt ones.
  explicit TForm1(const TProgramOptions& options, IUserDialogs* dialogs = nullptr, const TWindowOptions& window = {},
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // IUpdateView: what the update cycle shows.
  void ShowRequestMeanTime(const std::string& text) override;
  void LightLamp() override;
  void ShowTouchMark(float left, float top) override;
  void HideTouchMark() override;
  void SetHeld(const TGameControl* control, bool held) override;
  void SetCaption(const TGameControl* control, const std::string& caption) override;
  void SetCubeAngles(float x, float y, float z) override;
  void ShowGyroRate(float x, float y) override;

  // The mapping button of a control, or null.
  TMappingButton* ButtonOf(const TGameControl* control) const;
  TControllerSet& Controllers() { return Core->Controllers(); }

  // Key capture.
  void ButtonDownClick(TMappingButton* button);
  void InputCaptured(AssignmentCode code);
  void EndWaiting();
  const TGameControl* WaitingControl() const { return Waiting; }

  // Media folder ("..."), settings file.
  void ButtonBrowseVideoClick();
  void ButtonSaveSettingsClick();
  void ButtonLoadSettingsClick();
  // Applies a settings file; errors go to the error box. Returns whether it was applied.
  bool LoadSettingsFile(const QString& fileName);

  // Server control.
  void ButtonStartClick();
  void ButtonStopClick();
  void ComboBoxServerTypeChange();
  void EditPortChangeTracking();
  // "Pair a console…" (also the tray's): a new code for browsers, and for the homebrew client the
  // first new console that sends is approved; both for TConsolePairing::UserWindowLength.
  void ButtonPairConsoleClick();
  // The pairing state in the Consoles group: the code and the time left, or how to open pairing.
  void ShowPairingWindow();
  // What happened last (a pairing, wrong codes), with the time; the tray tells it too while the
  // window is hidden.
  void TellPairingNews(const QString& text);
  // Adds a message to the Messages group (from any thread); TellWarning also writes it to standard
  // error, as the program's warnings go there.
  void Tell(const std::string& text);
  void TellWarning(const std::string& line);
  // The status line and the list, from Messages.
  void ShowMessages();
  // One line per output, from the core, into the Outputs group.
  void ShowOutputStatus();
  // The approved consoles, as the list on the settings page shows them.
  void RefreshConsoles();
  void ButtonRemoveConsoleClick();
  void CheckBoxAnyConsoleChange();
  // A homebrew console that is not approved sent input: ask once whether to allow it.
  void AskToAllowSender(const std::string& address);
  // Starts the server on the port in the box, or on the client type's default when the user has
  // not chosen one; a default that needs a privilege the program lacks gives way to a free port,
  // which the box then shows, and the note says so. Throws TServerStartError when the server
  // cannot be started (ButtonStartClick shows why).
  void StartServer();
  // The text the window itself put in the port box (the client type's default, or where a start
  // on it moved); unset once the user or the command line chose a port. Other text is a choice.
  std::optional<QString> UnchosenPortText;
  bool PortChosen() const { return !UnchosenPortText || EditPort->text() != *UnchosenPortText; }
  // Mirrors the server state into the controls; run whenever the event loop goes idle.
  void ApplicationIdle();
  bool Homebrew() const { return ComboBoxServerType->currentIndex() == 1; }
  TClientType ClientType() const { return Homebrew() ? TClientType::Homebrew : TClientType::InternetBrowser; }
  bool ServerRunning = false;
  // Where the address list comes from (tests replace it).
  std::function<std::vector<TLocalAddress>()> LocalAddresses = [] { return kestrova::LocalAddresses(); };

  // Assignment menu: the core's model of what the output devices have, and why the others are
  // missing, as a popup menu.
  void BuildAssignmentMenu(const TAssignmentMenu& menu);
  void ButtonMouseDown(TMappingButton* button, QPoint globalPos);
  QMenu* PopupMenu1 = nullptr;
  QAction* MouseMenuItem;
  TMappingButton* PopupComponent = nullptr;
  TAssignmentMenu AssignmentMenu;

  // What the update cycle shows reaches the widgets through FrameView, once per display frame.
  TFrameView FrameView;
  QTimer* ViewFrameTimer = nullptr;
  QElapsedTimer ViewFrameClock;
  int FrameMs() const;
  void ShowViewFrame();
  // Serves the dispatcher's hand-overs on the event loop.
  THandOverEvents HandOver;
  TMainThreadDispatcher Dispatcher;
  // What the program tells while running, for the Messages group; the core's warnings come
  // through WarningStream (and still go to standard error).
  TMessageBoard Messages;
  TLineStream WarningStream{[this](const std::string& line) { TellWarning(line); }};
  // The program's core, as the headless runner has it too; the window draws and edits its models
  // and goes through its calls for everything else. It goes first when the window closes.
  std::unique_ptr<TProgramCore> Core;
  std::map<const TGameControl*, TMappingButton*> ControlButtons;

  // The side menu and its pages; the page it shows.
  TSideMenu& SideMenu() const { return *Menu; }
  QWidget& SettingsPage() const { return *TabItemSettings; }
  TGamePadPage& GamePadPage() const { return *GamePad; }
  TControllerTabs& WiiRemotePages() const { return *Remotes; }
  TControllerTabs& ProControllerPages() const { return *ProControllers; }
  TControllerTabs& GameCubePages() const { return *GameCubes; }
  QWidget* CurrentPage() const;

  QWidget* TabItemSettings;

  QGroupBox* GroupBoxServer;
  QPushButton* ButtonStart;
  QPushButton* ButtonStop;
  TCircle* Circle1;
  QComboBox* ComboBoxServerType;
  QLineEdit* EditPort;
  QLabel* LabelURL;
  QPlainTextEdit* MemoURL;
  // The consoles allowed to drive the PC, and pairing new ones.
  QGroupBox* GroupBoxConsoles;
  QCheckBox* CheckBoxAnyConsole;
  QPushButton* ButtonPairConsole;
  QLabel* LabelPairingCode;
  QLabel* LabelPairingNews;
  // Counts the open window down, and closes it when its time is up.
  QTimer* PairingTimer = nullptr;
  // Homebrew approval opened by "Pair a console…", until the first new sender or this time.
  std::optional<std::chrono::steady_clock::time_point> SenderPairingEnd;
  QListWidget* ListBoxConsoles;
  QPushButton* ButtonRemoveConsole;
  // What each output can do now, and what to do when it cannot.
  QGroupBox* GroupBoxOutputs;
  std::vector<QLabel*> LabelOutputs;
  // The newest message on a line, the last ones in a list below it.
  QGroupBox* GroupBoxMessages;
  QLabel* LabelStatus;
  QListWidget* ListBoxMessages;
  QGroupBox* GroupBoxFile;
  QPushButton* ButtonLoadSettings;
  QPushButton* ButtonSaveSettings;
  QGroupBox* GroupBoxDebugInfo;
  QLineEdit* EditHttpMeanTime;
  TCubeView* Viewport3D1;
  QLabel* LabelVersion;
  QGroupBox* GroupBoxConfiguration;
  QLineEdit* EditVideoFolder;
  QPushButton* ButtonBrowseVideo;
  QSlider* TrackBarMouseSpeed;
  // The stick dead zone in percent (two decimals, typed: no arrows), given to the core at once
  // (the controllers take it at once and again at Start).
  QDoubleSpinBox* SpinBoxStickDeadZone;
  // How sticks drive the pointer; both act at once, also while running.
  QGroupBox* GroupBoxPointer;
  QComboBox* ComboBoxPointerCurve;
  QCheckBox* CheckBoxPointerSmoothing;
  // What happens at launch.
  QGroupBox* GroupBoxStart;
  QCheckBox* CheckBoxStartServer;
  QCheckBox* CheckBoxStartMinimised;
  QCheckBox* CheckBoxCloseToTray;
  // Start with Windows / the desktop: shows the system's sign-in entry for this program, and a
  // toggle writes or removes it at once.
  QCheckBox* CheckBoxAutostart;
  void CheckBoxAutostartChange(bool on);

  // What the user set, kept in the current-settings file shortly after each change and on close.
  std::optional<TCurrentSettings> CurrentSettings;
  QTimer* CurrentSettingsTimer = nullptr;
  bool CurrentSettingsErrorShown = false;
  void KeepCurrentSettings();
  // The options' values into the settings page.
  void ApplyStartOptions();
  // From here on the user's choices go to the preferences.
  void RememberChoices();
  void Remember(const char* key, const QString& value);
  void SavePreferences();
  QTimer* PreferencesTimer = nullptr;
  bool PreferencesErrorShown = false;
  void BuildTray();
  bool Quitting = false;
  bool ToldAboutTray = false;

  QTimer* TimerWaiting;
  TInputCapture* InputCapture;

  static constexpr int ClientWidth = 1150;
  static constexpr int ClientHeight = 566;

 public:
  // After construction: tells what the preferences had to say, loads the settings file, shows the
  // window (or only the tray icon) and starts the server, as the options ask.
  void Launch();
  // Shows the window (also from the tray) in front of the others: a second start asked for it.
  void BringToFront();
  // The tray icon, when there is a system tray; null otherwise.
  TTray* Tray = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  // With a tray and "Close to the tray" (or a start in the tray), closing hides the window there
  // and the server keeps running.
  void closeEvent(QCloseEvent* event) override;

 signals:
  // The media folder the user picked, with a trailing separator.
  void MediaFolderChosen(const QString& folder);

 private:
  TSideMenu* Menu;
  QStackedWidget* TabControlPages;
  TGamePadPage* GamePad;
  TControllerTabs* Remotes;
  TControllerTabs* ProControllers;
  TControllerTabs* GameCubes;

  void BuildSettingsPage();
  // Puts a page into the page area, in a scroll area of its own.
  void AddPage(QWidget* page);
  int PageIndex(const QWidget* page) const;
  // The window's size: as designed where the screen has room for it with the frame, else as large
  // as the screen allows (the pages scroll then); centred on the screen.
  void FitToScreen(QScreen* screen);
  bool ScreenWatched = false;
  // Registers the page's buttons and binds their controls: the first controller of a family with
  // its start-up codes, the others with none.
  void AddMappingPage(const TMappingPage* page, bool first);
  void RegisterButton(TMappingButton* button);
  void UnregisterButton(TMappingButton* button);

  TProgramOptions Options;
  TWindowOptions WindowOptions;
  std::unique_ptr<IUserDialogs> OwnDialogs;
  IUserDialogs* Dialogs;
  const TGameControl* Waiting = nullptr;
};

}  // namespace kestrova
