#pragma once
// The program's core, as both faces use it: the bindings and screen regions, the web module and
// the UDP server, the parser and the update cycle; then, through ConnectOutput, the keyboard and
// mouse backend and the virtual joystick and pads. The parts are its own; a face starts and stops
// the server, sets the options, decides who may send, loads and saves settings and draws the
// models through the calls below. Nothing listens until a face starts a server (the headless
// runner takes its port before any device appears); the face binds the controls (the window
// through its mapping buttons, the headless runner all at once). The update passes run on the
// thread that handles each text, once the output is connected, under the lock that every edit of
// the models they read takes too: a face edits and draws the models on its own thread meanwhile.
// It keeps the user's profiles and switches between them: by the face's call, by the program in
// front, or by a console's profile codes; every switch lets go of what the old profile held first.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_address.h"
#include "app/program_options.h"
#include "app/screen_layout_source.h"

#include "access/console_approvals.h"
#include "access/console_pairing.h"
#include "access/sender_approval.h"
#include "intake/http_parser.h"
#include "intake/udp_intake.h"
#include "mapping/assignment_menu.h"
#include "mapping/control_bindings.h"
#include "mapping/pass_lock.h"
#include "mapping/screen_regions.h"
#include "mapping/update_cycle.h"
#include "mapping/update_view.h"
#include "output/output_status.h"
#include "output/simulation_factory.h"
#include "settings/current_settings.h"
#include "settings/profiles.h"
#include "settings/settings_store.h"
#include "system/foreground_program.h"
#include "web/web_data_module.h"

namespace kestrova {

// A server as started: the port it listens on, and a line for the user when that is not the port
// it was started for.
struct TServerStart {
  uint16_t Port = 0;
  std::string Note;
};

// A server that could not listen; what() says why. Advice, when not empty, is a line on what to
// do beyond what a face says on any failure.
class TServerStartError : public std::runtime_error {
 public:
  TServerStartError(const std::string& what, std::string advice)
      : std::runtime_error(what), Advice(std::move(advice)) {}
  std::string Advice;
};

// What happens to consoles while the program runs, for a face to tell. Each is called on the
// thread that caused it (a connection's, the UDP listener's, the approvals' file watch, or the
// face's own); empty ones are skipped.
struct TConsoleEvents {
  // The browser pairing window opened, closed, or got a new code.
  std::function<void(const TConsolePairing::TWindow& window)> PairingChanged;
  std::function<void(const std::string& label)> Paired;
  // Wrong codes from an address (once a minute per address).
  std::function<void(const std::string& address)> WrongCode;
  // Open homebrew pairing approved the first new sender.
  std::function<void(const std::string& address)> SenderApproved;
  // A homebrew console that is not approved sent (once per address, a few a second in all).
  std::function<void(const std::string& address)> SenderRefused;
  // The list of approved consoles changed (here or in another program).
  std::function<void()> ConsolesChanged;
};

class TPreferences;

// Why the active profile changed.
enum class TProfileCause {
  User,     // chosen in the window, the tray or by a call of the face
  Program,  // the program in front names it, or names none (Default)
  Console,  // a console's Next profile, Previous profile or Profile N
};

// A change of the active profile, for a face to tell.
struct TProfileChange {
  std::string Name;      // active now
  std::string Previous;  // active before; empty at the start
  TProfileCause Cause = TProfileCause::User;
  // Program: the program in front (its file name, else its window class).
  std::string Program;
  // The profile's file could not be read and was set aside (where it went): the profile starts
  // from the start-up assignments. Empty when all went well.
  std::string Note;
};

// The sentence that tells a change ("profile "Game" is active (game.exe is in front)"), for a face.
std::string ProfileChangeLine(const TProfileChange& change);

// What the profiles tell a face. Set before OpenProfiles; empty ones are skipped.
struct TProfileEvents {
  // After each change of the active profile, outside the core's locks (it may call the core), on
  // the thread that switched: the face's own, or the update's (a console's profile code).
  std::function<void(const TProfileChange& change)> Activated;
  // The list of profiles or the programs they name changed.
  std::function<void()> ListChanged;
  // The program in front changed, or a console pressed a profile code that its face's thread acts
  // on (TConsoleSwitches::OnFaceThread): ServeProfileSwitch, on the thread that owns the models,
  // decides. Called on the watcher's or the pass's thread; it must only wake that thread.
  std::function<void()> SwitchPending;
  // Automatic switching stopped by itself (the display went away): why. On the watcher's thread.
  std::function<void(const std::string& reason)> AutoSwitchStopped;
};

// The profile a run starts with.
struct TProfileStart {
  std::string Name;  // empty: no profiles are kept (none named, or they could not be opened)
  // Its file was there and applied; false for a Default just made with the start-up assignments.
  bool Loaded = false;
  // What the user should hear: the profiles could not be opened (why), the profile's file was set
  // aside, the remembered profile is gone. Empty when all went well.
  std::string Note;
};

// The profile a start takes: --profile's (asked; TOptionError when none has that name), else the
// one active when the program last ran (remembered in memory, when it is still there), else
// Default. Note: the remembered profile is gone.
struct TStartProfileChoice {
  std::string Name;
  std::string Note;
};
TStartProfileChoice ChooseStartProfile(const TProfiles& profiles, const std::string& asked, const TPreferences* memory);

// Where a console's profile codes (Next profile, Previous profile, Profile N) are acted on.
enum class TConsoleSwitches {
  // Right after the pass that saw them, on its thread: nothing else holds the models (headless).
  InPass,
  // On the face's thread, through SwitchPending and ServeProfileSwitch, in the order pressed: a
  // window's pages hold the regions and the motion that a switch replaces.
  OnFaceThread,
};

class TProgramCore {
 public:
  // Where the default port goes when the system keeps it for privileged programs.
  static constexpr uint16_t FallbackPortFirst = 8080, FallbackPortLast = 8099;

  // view: what the bindings and the update cycle show, told from the passes' thread (captions
  // from the thread that edits the bindings). switches: where a console's profile codes are acted
  // on. warnings: where problems that do not stop the program are told.
  TProgramCore(IUpdateView& view, TConsoleSwitches switches, std::ostream& warnings);
  // The keyboard and mouse backend ("auto", "uinput", "xtest", "log", "log:PATH") and the joystick
  // and pads (a log run is a dry run, so they are logged too). The joystick and each pad get their
  // device when the first binding uses them. Throws std::runtime_error when the backend cannot be
  // created. Called once, before the first update is served.
  void ConnectOutput(const std::string& output);
  // Both steps at once (the window, whose output is there while it is open).
  static std::unique_ptr<TProgramCore> Connected(const std::string& output, IUpdateView& view,
                                                 TConsoleSwitches switches, std::ostream& warnings);
  // Stops the servers, then the parser, then releases every held output and frees the cycle,
  // regions, bindings and devices; unregisters the backend.
  ~TProgramCore();
  TProgramCore(const TProgramCore&) = delete;
  TProgramCore& operator=(const TProgramCore&) = delete;

  // --- The server -------------------------------------------------------------------------------

  // Gives every controller the dead zone (DeadZonePercent), then starts the client type's server
  // on port. askedFor: the user chose that port (the command line, typed in the window, or
  // remembered from such a choice). A port that was not asked for and needs a privilege the
  // program lacks gives way to the first free one from FallbackPortFirst to FallbackPortLast, and
  // Note says so; one that was asked for fails. Throws TServerStartError, also when that server
  // already runs.
  TServerStart StartServer(TClientType client, uint16_t port, bool askedFor);
  // Stops the client type's server. Held outputs stay held until a later update lets go of them.
  void StopServer(TClientType client);
  bool ServerRunning(TClientType client) const;
  // The port the client type's server listens on (the system's choice for port 0).
  uint16_t ServerPort(TClientType client) const;

  // --- Options: each acts at once -----------------------------------------------------------------

  // The options the core runs with: dead zone, mouse speed, pointer curve and smoothing, media
  // folder (the faces' own choices and who may send are theirs to apply).
  void ApplyOptions(const TProgramOptions& options);
  // Percent of a stick's way (0 to 100): the controllers get it at once and again at each start.
  void SetDeadZonePercent(double percent);
  double DeadZonePercent() const { return DeadZone; }
  // The track value; one outside TMouseSpeed's range is limited to it.
  void SetMouseSpeed(int trackValue);
  int MouseSpeed() const;
  void SetPointerCurve(TPointerCurve curve);
  TPointerCurve PointerCurve() const;
  void SetPointerSmoothing(bool on);
  bool PointerSmoothing() const;
  // The folder the media routes serve (kept with a trailing separator); empty for none.
  void SetMediaFolder(const std::string& folder);
  std::string MediaFolder() const;
  // Whether consoles outside the local networks are answered too.
  void SetAllowAnySender(bool allow);

  // --- Who may send -------------------------------------------------------------------------------

  // On (the default): browsers pair with a code and homebrew senders need approval; off: any
  // console of the local networks may send.
  void SetPairingRequired(bool required);
  bool PairingRequired() const;
  // The user asks to pair a console of the client type: a new code for browsers, or the first new
  // homebrew sender is approved, for TConsolePairing::UserWindowLength. Returns when it closes by
  // itself; none while no browser is paired (the window is open until the first pairing). It also
  // closes at the first pairing or approval.
  std::optional<std::chrono::steady_clock::time_point> OpenPairing(TClientType client);
  // The browser pairing window as it is now; one whose time is up closes here.
  TConsolePairing::TWindow PairingWindow(TConsolePairing::TClock::time_point now = TConsolePairing::TClock::now());
  std::vector<TApprovedConsole> Consoles() const;
  // Throw std::runtime_error when the list cannot be saved (the change holds for this run).
  void RemoveConsole(size_t index);
  void ApproveSender(const std::string& address);
  // Set before the server starts.
  void SetConsoleEvents(TConsoleEvents events);

  // --- Settings -----------------------------------------------------------------------------------

  // Every mapped control with its start-up code (the headless runner; the window binds its buttons).
  void BindStartUpControls();
  // A settings file into the assignments, regions and motion (settings/settings_store.h): throws
  // as LoadSettings does; a TSettingsConversionError leaves what came before it applied.
  TSettingsLoadResult LoadSettings(const std::string& file);
  void SaveSettings(const std::string& file);
  // The settings a run starts with, as the options name them (app/headless_settings.h).
  bool LoadStartSettings(const TProgramOptions& options, std::ostream& err);

  // --- Profiles -----------------------------------------------------------------------------------
  // The user's named settings (settings/profiles.h). The active one holds the assignments, regions
  // and motion the models show; a switch lets go of every held output (ReleaseAll), then applies
  // the new profile's file. Every call here may come from any thread: a switch waits for an update
  // pass that runs, and none runs during a switch.

  void SetProfileEvents(TProfileEvents events);
  // Opens the profiles of options.ProfilesFolder (none when it is empty) and activates the one to
  // start with: --profile's, else the one active when the program last ran (remembered in memory,
  // null: nowhere), else Default. Each later change of the active profile is remembered there.
  // keep: the active profile is written after changes (KeepProfile); off, it is only read (the
  // headless runner, which changes nothing). Then starts automatic switching as options.AutoSwitch
  // says. Throws TOptionError when --profile names no profile; profiles that cannot be opened are
  // a Note, and the run goes on without them. Once, before the server starts.
  TProfileStart OpenProfiles(const TProgramOptions& options, TPreferences* memory, bool keep);
  bool HasProfiles() const;
  // The names in list order (sorted, letter case aside); empty without profiles.
  std::vector<std::string> ListProfiles() const;
  // Empty without profiles.
  std::string ActiveProfile() const;
  // Each switch returns the change, or nothing when that profile is active already. They throw
  // TProfileError (nothing switched) when there is no such profile or the active one's changes
  // cannot be written.
  std::optional<TProfileChange> ActivateProfile(std::string_view name, TProfileCause cause = TProfileCause::User);
  // The one after the active profile in the list and the one before it, around the ends.
  std::optional<TProfileChange> NextProfile(TProfileCause cause = TProfileCause::User);
  std::optional<TProfileChange> PreviousProfile(TProfileCause cause = TProfileCause::User);
  // The profile at position (1 for the first) in the list.
  std::optional<TProfileChange> ProfileAt(int position, TProfileCause cause = TProfileCause::User);
  // As TProfiles does them, throwing TProfileError; each returns the name the profile got.
  std::string CreateProfile(std::string_view name);
  std::string DuplicateProfile(std::string_view from, std::string_view to);
  std::string RenameProfile(std::string_view from, std::string_view to);
  std::string ImportProfile(const std::string& file);
  void ExportProfile(std::string_view name, const std::string& file);
  // Deleting the active profile switches to Default (told as a change).
  void DeleteProfile(std::string_view name);
  std::vector<TProfileProgram> ProfilePrograms(std::string_view name) const;
  void SetProfilePrograms(std::string_view name, std::vector<TProfileProgram> programs);
  // Writes the active profile when it changed since it was read or written (a face calls it a
  // moment after each change, and as it closes). Throws TProfileError.
  void KeepProfile();

  // Switching by the program in front: on, off, or unset for on while a profile names a program.
  void SetAutoSwitch(std::optional<bool> on);
  std::optional<bool> AutoSwitchSetting() const;
  // Whether the program in front is watched (or was to be and cannot be: AutoSwitchProblem).
  bool AutoSwitching() const;
  // Why switching by the program in front does not work here (Wayland, no display, the display
  // went away), one sentence; empty while it works or is off.
  std::string AutoSwitchProblem() const;
  // The latest program in front the watcher reported: activates the profile that names it, or
  // Default when none does. Nothing is in front, or the program's own window: the active profile
  // stays. At the start, a profile named by --profile stays until the first change. Before that
  // the console's profile codes handed to the face, in the order pressed. Called by the face on
  // the thread that owns the models after SwitchPending; nothing when none waits.
  void ServeProfileSwitch();

  // --- Outputs ------------------------------------------------------------------------------------

  // The keyboard and mouse backend in use ("uinput", "xtest", "sendinput", "log"); known once the
  // output is connected.
  const std::string& OutputBackend() const { return Input.Backend; }
  // One line per output (keyboard and mouse, pads, joystick): ready, or what is missing and what
  // to do. Known once the output is connected.
  std::vector<TOutputStatus> OutputStatus() const;
  // What the assignment menu offers with the devices there are, and why the others are missing;
  // the update cycle takes the vJoy layout read with it.
  TAssignmentMenu AssignmentMenu();
  // One update pass, as the parser runs it after each text, on the thread that handles the text
  // (benchmarks time it alone); nothing before the output is connected. A console's profile codes
  // are acted on after it, or handed to the face's thread (TConsoleSwitches).
  void RunUpdate();
  // Lets go of every held key, mouse button, joystick and pad button and centres the sticks (as
  // the program ends). Nothing when the output is not connected.
  void ReleaseAll();

  // --- The models a face draws and edits ----------------------------------------------------------

  TControllerSet& Controllers() { return Parser->Controllers; }
  // Their edits take the passes' lock themselves; a face reads them without it, as only its own
  // thread changes them.
  TControlBindings& Bindings() { return ControlBindings; }
  TScreenRegions& Regions() { return ScreenRegions; }
  TGamePadMotion& Motion() { return GamePadMotion; }
  // What the consoles' input pages draw of the regions, and the profile they name.
  TScreenLayoutSource& ScreenLayout() { return *Layout; }

  // --- What connection and listening threads consult (tests stand in for a console here) ---------

  TConsolePairing& PairingGate() { return *Pairing; }
  TSenderApproval& SenderGate() { return *Senders; }

 private:
  // StartServer's listening, with the move from a privileged default port.
  TServerStart Listen(TClientType client, uint16_t port, bool askedFor);
  TSettingsModel SettingsModel() { return {Parser->Controllers, ControlBindings, ScreenRegions, &GamePadMotion}; }
  // Makes the device a code needs (joystick, Xbox pad, DualShock 4 pad), once; a device that cannot
  // be made is told once on the warnings.
  void PlugInDeviceFor(AssignmentCode code);

  std::ostream& Warnings;
  // The consoles the user approved, from the user's own file, and the pairing of new browsers
  // (required from the start; the faces may turn it off).
  TConsoleApprovals Approvals{DefaultApprovalsFile()};
  std::unique_ptr<TConsolePairing> Pairing;
  std::unique_ptr<TSenderApproval> Senders;
  TInputSimulationSetup Input;
  std::unique_ptr<TVJoy> VJoy;
  std::unique_ptr<TXboxController> Xbox;
  std::unique_ptr<TDualShockController> DualShock;
  // Held by every update pass, every profile call and every edit of the models below (through
  // their SetPassLock), so that neither a switch nor an edit on the face's thread meets a pass.
  // Before the models: they take it until they are gone.
  mutable TPassLock ModelLock;
  TControlBindings ControlBindings;
  TScreenRegions ScreenRegions{ControlBindings};
  // What the consoles' pages show of the regions; the web module reads it.
  std::unique_ptr<TScreenLayoutSource> Layout = std::make_unique<TScreenLayoutSource>(ScreenRegions);
  TGamePadMotion GamePadMotion;
  std::unique_ptr<TWebDataModule> Web;
  std::unique_ptr<TUdpIntake> Udp;
  std::unique_ptr<THTTPParser> Parser;
  std::unique_ptr<TUpdateCycle> Cycle;

  double DeadZone = TControllerSet::DefaultDeadZonePercent;
  std::atomic<bool> OutputConnected{false};
  bool JoystickPlugged = false, XboxPlugged = false, DualShockPlugged = false;
  // Why there is no pad library at all (words after a pad's name); empty when there is one.
  std::string PadsAbsent;
  // The backends the device factory chose ("library", "uinput", "log", "none").
  std::string JoystickBackend, PadsBackend;

  // The profiles, with what switches them (every profile call holds ModelLock).
  std::unique_ptr<TProfiles> Profiles;
  TPreferences* ProfileMemory = nullptr;
  TProfileEvents ProfileEvents;
  std::optional<bool> AutoSwitch;
  // The profile named by --profile stays until the program in front first changes.
  bool StartProfileNamed = false;
  std::unique_ptr<TForegroundWatcher> Watcher;
  // The watcher's latest report, waiting for ServeProfileSwitch.
  struct TForegroundReport {
    TForegroundProgram Program;
    bool First = false;  // the program in front as watching began
  };
  std::mutex ReportLock;
  std::optional<TForegroundReport> PendingReport;

  // With ModelLock held: lets go of what is held and activates the profile; nothing when it is
  // active already.
  std::optional<TProfileChange> SwitchLocked(const std::string& name, TProfileCause cause, std::string program = {});
  // With ModelLock held: the profile step places from the active one, around the list (without
  // an active profile, the first for a step forward and the last for one back); the one at
  // position (TProfileError when there is none).
  std::string StepLocked(int step) const;
  std::string AtLocked(int position) const;
  // A console's profile codes pressed in the pass that runs, for RunUpdate to act on after it.
  std::vector<TProfileAction> ConsoleActions;
  TConsoleSwitches Switches;
  // Those handed to the face's thread, waiting for ServeProfileSwitch (under ReportLock).
  std::vector<TProfileAction> FaceActions;
  // With ModelLock held: the switches the actions ask for, in turn; one that cannot be made is
  // told on the warnings.
  std::vector<TProfileChange> ActOnLocked(const std::vector<TProfileAction>& actions);
  // Remembers the active profile for the next start (problems go to the warnings).
  void RememberActive();
  void Told(const std::optional<TProfileChange>& change);
  void ListChanged();
  // Starts or stops the watcher as AutoSwitch and the profiles' programs say. With ModelLock.
  void UpdateWatcherLocked();
};

}  // namespace kestrova
