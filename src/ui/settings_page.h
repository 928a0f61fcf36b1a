#pragma once
// The settings page: the server (Start and Stop, the client type, the port and the addresses to
// enter on the console), the consoles allowed to send and the pairing of new ones, what each
// output can do, the messages, the configuration (media folder, mouse speed, stick dead zone), the
// pointer, what happens at start and close, the settings file, the debug figures, the cube and the
// version. The widgets are the page's own; the window and the tests go through the calls below.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client_address.h"
#include "app/program_core.h"
#include "app/program_options.h"
#include "ui/cube_view.h"
#include "ui/message_board.h"
#include "ui/side_menu.h"
#include "ui/user_dialogs.h"
#include "ui/window_options.h"

class QTimer;

namespace kestrova {

// Why pairing is greyed out (also in the tray's menu).
inline constexpr const char* AnyConsoleText = "Any console on the local network is accepted, so none needs pairing.";

// The first line of the start failure message box; why follows below it.
inline constexpr const char* ServerStartFailedText =
    "Server could not be started! Try changing the port number and click on Start again. Your firewall may also "
    "block this application.";

class TSettingsPage : public QWidget {
  Q_OBJECT
 public:
  // The page shows what the core runs with, and starts with the client type, port and media folder
  // of options and the start choices of window; it tells the user's later choices through Chosen
  // when window names preferences.
  TSettingsPage(TProgramCore& core, IUserDialogs& dialogs, const TProgramOptions& options, const TWindowOptions& window,
                QWidget* parent = nullptr);

  // --- Server -----------------------------------------------------------------------------------

  // "Start": starts the server, or shows why it could not.
  void ButtonStartClick();
  void ButtonStopClick();
  // Starts the server on the port in the box, or on the client type's default when the user has
  // not chosen one; a default that needs a privilege the program lacks gives way to a free port,
  // which the box then shows, and the note says so. Throws TServerStartError when the server
  // cannot be started (ButtonStartClick shows why).
  void StartServer();
  // Whether the chosen client type's server is active now.
  bool ServerActive() const;
  // Start, Stop and the choices that wait for a stopped server follow the server's state.
  void ShowServerRunning(bool running);
  TClientType ClientType() const { return Homebrew() ? TClientType::Homebrew : TClientType::InternetBrowser; }
  void SetClientType(TClientType client);
  QString PortText() const;
  // Text the program puts in the port box (as a start option does): no choice of the user's.
  void SetPort(const QString& text);
  // The addresses to enter on the console, one a line, and the caption above them.
  QString AddressText() const;
  QString AddressCaption() const;
  // Where the addresses come from (tests replace it); the list is made again at once.
  void SetLocalAddresses(std::function<std::vector<TLocalAddress>()> addresses);
  // The lamp turns green while messages arrive (with the debug switch).
  void LightLamp();

  QPushButton* StartButton() const { return ButtonStart; }
  QPushButton* StopButton() const { return ButtonStop; }
  TCircle* Lamp() const { return Circle1; }
  QComboBox* ClientTypeBox() const { return ComboBoxServerType; }
  QLineEdit* PortField() const { return EditPort; }
  QPlainTextEdit* AddressList() const { return MemoURL; }

  // --- Consoles -----------------------------------------------------------------------------------

  // "Pair a console…" (also the tray's): a new code for browsers, and for the homebrew client the
  // first new console that sends is approved; both for TConsolePairing::UserWindowLength.
  void ButtonPairConsoleClick();
  // The approved consoles, as the list shows them.
  void RefreshConsoles();
  // Whether any console of the local network may send without pairing.
  bool AnyConsole() const;
  // Whether the pairing text counts down the time left.
  bool PairingCountsDown() const;

  QCheckBox* AnyConsoleBox() const { return CheckBoxAnyConsole; }
  QPushButton* PairButton() const { return ButtonPairConsole; }
  QLabel* PairingLabel() const { return LabelPairingCode; }
  // What happened last (a pairing, wrong codes), with the time.
  QLabel* PairingNewsLabel() const { return LabelPairingNews; }
  QListWidget* ConsoleList() const { return ListBoxConsoles; }
  QPushButton* RemoveConsoleButton() const { return ButtonRemoveConsole; }
  QGroupBox* ConsolesGroup() const { return GroupBoxConsoles; }

  // --- Outputs and messages ---------------------------------------------------------------------

  // The newest message on the status line, the ones before it in the list (newest first).
  void ShowMessages(const std::vector<TBoardMessage>& messages);
  const std::vector<QLabel*>& OutputLines() const { return LabelOutputs; }
  QString StatusText() const;
  QListWidget* MessageList() const { return ListBoxMessages; }

  // --- Configuration, pointer, start and close ----------------------------------------------------

  QString MediaFolder() const;
  // The tray choices are greyed on a desktop without a tray.
  void SetTrayAvailable(bool available);
  bool CloseToTray() const;

  QPushButton* BrowseButton() const { return ButtonBrowseVideo; }
  QSlider* MouseSpeedSlider() const { return TrackBarMouseSpeed; }
  QDoubleSpinBox* DeadZoneBox() const { return SpinBoxStickDeadZone; }
  QComboBox* PointerCurveBox() const { return ComboBoxPointerCurve; }
  QCheckBox* SmoothingBox() const { return CheckBoxPointerSmoothing; }
  QCheckBox* StartServerBox() const { return CheckBoxStartServer; }
  QCheckBox* StartMinimisedBox() const { return CheckBoxStartMinimised; }
  QCheckBox* CloseToTrayBox() const { return CheckBoxCloseToTray; }
  QCheckBox* AutostartBox() const { return CheckBoxAutostart; }

  // --- Settings file, debug figures, cube, version ------------------------------------------------

  void ShowRequestMeanTime(const QString& text);
  QString RequestMeanTime() const;
  QString Version() const;
  QPushButton* LoadButton() const { return ButtonLoadSettings; }
  QPushButton* SaveButton() const { return ButtonSaveSettings; }
  QGroupBox* DebugInfo() const { return GroupBoxDebugInfo; }
  TCubeView* Cube() const { return Viewport3D1; }

 signals:
  // Something for the Messages group.
  void Message(const QString& text);
  // Something for the Messages group that the tray tells too while the window is hidden.
  void Notice(const QString& text);
  // The first address line changed (the tray shows it).
  void AddressChanged(const QString& address);
  // "Accept any console" changed: pairing means nothing while it is on.
  void AnyConsoleChanged(bool any);
  // The media folder the user picked, with a trailing separator.
  void MediaFolderChosen(const QString& folder);
  // A choice of the user's to remember in the preferences.
  void Chosen(const QString& key, const QString& value);

 private:
  void BuildServerGroup();
  // File, Debug Info, the cube and the version: below the Server group.
  void BuildLeftColumn();
  void BuildConsolesGroup();
  void BuildOutputsAndMessages();
  void BuildConfigurationGroup();
  void BuildPointerGroup();
  void BuildStartGroup();
  // The groups' places on the page.
  void LayOutGroups();
  // The controls drive the core; a greyed one says why.
  void Connect();
  // What the core tells about consoles (on other threads) reaches the Consoles group.
  void WatchConsoles();

  bool Homebrew() const;
  void ComboBoxServerTypeChange();
  void EditPortChangeTracking();
  // The port text the page itself put in the box (the client type's default, or where a start on
  // it moved); unset once the user or the command line chose a port. Other text is a choice.
  bool PortChosen() const;

  // The pairing state: the code and the time left, or how to open pairing.
  void ShowPairingWindow();
  void TellPairingNews(const QString& text);
  void ButtonRemoveConsoleClick();
  void CheckBoxAnyConsoleChange();
  // A homebrew console that is not approved sent input: ask once whether to allow it.
  void AskToAllowSender(const std::string& address);
  void CheckBoxAutostartChange(bool on);
  // "...": the media folder from the folder picker.
  void ButtonBrowseVideoClick();
  // One line per output, from the core.
  void ShowOutputStatus();
  // The options' values into the page.
  void ApplyStartOptions();
  // From here on the user's choices are told through Chosen.
  void RememberChoices();
  void Tell(const std::string& text);

  TProgramCore* Core;
  IUserDialogs* Dialogs;
  TProgramOptions Options;
  TWindowOptions WindowOptions;
  std::function<std::vector<TLocalAddress>()> LocalAddresses = [] { return kestrova::LocalAddresses(); };
  std::optional<QString> UnchosenPortText;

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
};

}  // namespace kestrova
