#pragma once
// TForm1: the program's window, a thin shell over its pages. A side menu switches between the
// settings page and one mapping page per controller family; every control has a mapping button
// that shows and edits its code, in the base or in the layer chosen beside the mapping pages. The window owns the core, shows what the update cycle reports on
// the pages, and does what concerns every mapping button (key capture, the assignment menu) and
// the window as a whole (the settings file, the tray, the preferences, the profiles).

#include <QActionGroup>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_core.h"
#include "app/program_options.h"
#include "controllers/controller_set.h"
#include "mapping/assignment_menu.h"
#include "mapping/control_bindings.h"
#include "mapping/screen_regions.h"
#include "mapping/update_view.h"
#include "settings/current_settings.h"
#include "system/error_report.h"
#include "ui/frame_view.h"
#include "ui/gamepad_page.h"
#include "ui/hand_over_events.h"
#include "ui/input_capture.h"
#include "ui/layer_chooser.h"
#include "ui/mapping_button.h"
#include "ui/mapping_page.h"
#include "ui/message_board.h"
#include "ui/profile_bar.h"
#include "ui/settings_page.h"
#include "ui/side_menu.h"
#include "ui/tray.h"
#include "ui/user_dialogs.h"
#include "ui/window_options.h"

namespace kestrova {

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

  // After construction: opens the profiles and activates the one to start with, tells what the
  // preferences had to say, loads the settings file, shows the window (or only the tray icon) and
  // starts the server, as the options ask. Throws TOptionError, before anything shows, when
  // --profile names no profile.
  void Launch();
  // Shows the window (also from the tray) in front of the others: a second start asked for it.
  void BringToFront();

  // --- Pages ------------------------------------------------------------------------------------

  TSideMenu& SideMenu() const { return *Menu; }
  // The profile in use and what can be done with the profiles, beside every page.
  TProfileBar& ProfileBar() const { return *Profiles; }
  // The layer the mapping buttons show and edit, beside the mapping pages.
  TLayerChooser& LayerChooser() const { return *Layers; }
  TSettingsPage& SettingsPage() const { return *Settings; }
  TGamePadPage& GamePadPage() const { return *GamePad; }
  TControllerTabs& WiiRemotePages() const { return *Remotes; }
  TControllerTabs& ProControllerPages() const { return *ProControllers; }
  TControllerTabs& GameCubePages() const { return *GameCubes; }
  // The page the side menu shows.
  QWidget* CurrentPage() const;

  // --- What the update cycle shows (IUpdateView) ---------------------------------------------------

  void ShowRequestMeanTime(const std::string& text) override;
  void LightLamp() override;
  void ShowTouchMark(float left, float top) override;
  void HideTouchMark() override;
  void SetHeld(const TGameControl* control, bool held) override;
  void SetCaption(const TGameControl* control, const std::string& caption) override;
  void SetCubeAngles(float x, float y, float z) override;
  void ShowGyroRate(float x, float y) override;
  // Mirrors the server state into the pages and the tray; run whenever the event loop goes idle.
  // A stopped server leaves nothing highlighted, the touch mark hidden and the cube square.
  void ApplicationIdle();

  // What the update cycle shows reaches the widgets through FrameView, once per display frame.
  TFrameView FrameView;
  static int FrameMs();

  // --- Mapping buttons ----------------------------------------------------------------------------

  // What the control's button shows: its code in the chosen layer, or the base's one that it
  // falls through to, in the look that says so.
  void ShowCode(const TGameControl* control);
  // Every button, and which layers are in use.
  void ShowCodes();
  // What the user chose for a control (menu, key capture): its code in the chosen layer.
  void Assign(TGameControl* control, AssignmentCode code);
  // Clear: no code in the base; in a layer, none of its own (the base's acts there again).
  void ClearCode(TGameControl* control);

  // The mapping button of a control, or null; how many controls have one.
  TMappingButton* ButtonOf(const TGameControl* control) const;
  size_t MappingButtonCount() const { return ControlButtons.size(); }
  TControllerSet& Controllers() { return Core->Controllers(); }

  // Key capture: a click waits up to 4 s (WaitingTimer) for a key, mouse button or wheel turn.
  void ButtonDownClick(TMappingButton* button);
  void InputCaptured(AssignmentCode code);
  void EndWaiting();
  const TGameControl* WaitingControl() const { return Waiting; }
  QTimer* WaitingTimer() const { return TimerWaiting; }
  bool Capturing() const { return InputCapture->Capturing(); }

  // The assignment menu: the core's model of what the output devices have, and why the others are
  // missing, as a popup menu; a right press on a mapping button opens it for that button.
  void BuildAssignmentMenu(const TAssignmentMenu& menu);
  void ButtonMouseDown(TMappingButton* button, QPoint globalPos);
  QMenu* AssignmentPopup() const { return PopupMenu1; }
  // "Turbo", before the separator: shown for a code that can repeat in the chosen layer, with
  // its rate checked.
  QMenu* TurboPopup() const { return TurboMenu; }
  TMappingButton* PopupButton() const { return PopupComponent; }

  // --- Settings file, messages, profiles -----------------------------------------------------------

  void ButtonSaveSettingsClick();
  void ButtonLoadSettingsClick();
  // Applies a settings file; errors go to the error box. Returns whether it was applied.
  bool LoadSettingsFile(const QString& fileName);
  // Adds a message to the Messages group (from any thread); TellWarning also writes it to standard
  // error, as the program's warnings go there.
  void Tell(const std::string& text);
  void TellWarning(const std::string& line);
  // Keeps what the user set in the active profile's file (shortly after each change and on close).
  void KeepCurrentSettings();
  // The user chose a profile (the tray): activated, or why not in a message box.
  void ChooseProfile(const std::string& name);

  // The tray icon, when there is a system tray; null otherwise.
  TTray* Tray() const { return TrayIcon; }

  // --- The core -----------------------------------------------------------------------------------

  // The frames the passes ask for, on the event loop.
  THandOverEvents HandOver;
  // What the program tells while running, for the Messages group; the core's warnings come
  // through WarningStream (and still go to standard error).
  TMessageBoard Messages;
  TLineStream WarningStream{[this](const std::string& line) { TellWarning(line); }};
  // The program's core, as the headless runner has it too; the window draws and edits its models
  // and goes through its calls for everything else. It goes first when the window closes.
  std::unique_ptr<TProgramCore> Core;

  static constexpr int ClientWidth = 1150;
  static constexpr int ClientHeight = 566;

 protected:
  void showEvent(QShowEvent* event) override;
  // With a tray and "Close to the tray" (or a start in the tray), closing hides the window there
  // and the server keeps running.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The settings page, the GamePad page and the families' tabs, each in the page area.
  void BuildPages();
  // What the settings page tells reaches the Messages group and the tray; its file buttons load
  // and save here.
  void ConnectSettingsPage();
  // The Turbo submenu's rates for the control's code in the chosen layer.
  void ShowTurboFor(TGameControl* control);
  // One item per page, with its picture.
  void BuildSideMenu();
  // Puts a page into the page area, in a scroll area of its own.
  void AddPage(QWidget* page);
  int PageIndex(const QWidget* page) const;
  // The window's size: as designed where the screen has room for it with the frame, else as large
  // as the screen allows (the pages scroll then); centred on the screen.
  void FitToScreen(QScreen* screen);
  // Registers the page's buttons and binds their controls: the first controller of a family with
  // its start-up codes, the others with none.
  void AddMappingPage(const TMappingPage* page, bool first);
  void RegisterButton(TMappingButton* button);
  void UnregisterButton(TMappingButton* button);
  // Applies the frame that waits; the timer then runs for the one after.
  void ShowViewFrame();
  // What a profile switch tells, on this thread.
  void ConnectProfileEvents();
  // The status line and the list, from Messages.
  void ShowMessages();
  void Remember(const QString& key, const QString& value);
  void SavePreferences();
  void BuildTray();
  // Another profile is active: the views show it, the tray checks it, the Messages tell it.
  void ProfileActivated(const TProfileChange& change);
  // The profiles into the profile bar, the tray's menu and the assignment menu's Profile n entries.
  void ShowProfiles();
  void ShowProfileNames();

  TProgramOptions Options;
  TWindowOptions WindowOptions;
  std::unique_ptr<IUserDialogs> OwnDialogs;
  IUserDialogs* Dialogs;

  TSideMenu* Menu;
  TProfileBar* Profiles;
  TLayerChooser* Layers = nullptr;
  QStackedWidget* TabControlPages;
  TSettingsPage* Settings;
  TGamePadPage* GamePad;
  TControllerTabs* Remotes;
  TControllerTabs* ProControllers;
  TControllerTabs* GameCubes;
  bool ScreenWatched = false;

  QTimer* ViewFrameTimer = nullptr;
  bool ServerRunning = false;

  std::map<const TGameControl*, TMappingButton*> ControlButtons;
  QTimer* TimerWaiting;
  TInputCapture* InputCapture;
  const TGameControl* Waiting = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* MouseMenuItem = nullptr;
  QMenu* TurboMenu = nullptr;
  QAction* SilenceMenuItem = nullptr;
  QActionGroup* TurboRates = nullptr;
  TMappingButton* PopupComponent = nullptr;
  TAssignmentMenu AssignmentMenu;

  // What the user set, kept in the active profile's file shortly after each change and on close.
  QTimer* CurrentSettingsTimer = nullptr;
  bool CurrentSettingsErrorShown = false;
  // The user's choices go to the preferences half a second after the last one.
  QTimer* PreferencesTimer = nullptr;
  bool PreferencesErrorShown = false;
  TTray* TrayIcon = nullptr;
  bool Quitting = false;
  bool ToldAboutTray = false;
};

}  // namespace kestrova
