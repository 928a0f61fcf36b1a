#pragma once
// The program's core, as both faces use it: the bindings and screen regions, the web module and
// the UDP server, the parser and the update cycle; then, through ConnectOutput, the keyboard and
// mouse backend and the virtual joystick and pads. The parts are its own; a face starts and stops
// the server, sets the options, decides who may send, loads and saves settings and draws the
// models through the calls below. Nothing listens until a face starts a server (the headless
// runner takes its port before any device appears); the face binds the controls (the window
// through its mapping buttons, the headless runner all at once) and serves the parser's
// hand-overs on its main thread, which it does only once the output is connected.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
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
#include "mapping/screen_regions.h"
#include "mapping/update_cycle.h"
#include "mapping/update_view.h"
#include "output/output_status.h"
#include "output/simulation_factory.h"
#include "settings/current_settings.h"
#include "settings/settings_store.h"
#include "system/main_thread.h"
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

class TProgramCore {
 public:
  // Where the default port goes when the system keeps it for privileged programs.
  static constexpr uint16_t FallbackPortFirst = 8080, FallbackPortLast = 8099;

  // view: what the bindings and the update cycle show. The parser hands its updates to
  // dispatcher's thread (a window's), or runs them itself without one: one hand-over fewer, when
  // nothing else touches the bindings and devices once the server runs. warnings: where problems
  // that do not stop the program are told.
  TProgramCore(IUpdateView& view, TMainThreadDispatcher* dispatcher, std::ostream& warnings);
  // The keyboard and mouse backend ("auto", "uinput", "xtest", "log", "log:PATH") and the joystick
  // and pads (a log run is a dry run, so they are logged too). The joystick and each pad get their
  // device when the first binding uses them. Throws std::runtime_error when the backend cannot be
  // created. Called once, before the first update is served.
  void ConnectOutput(const std::string& output);
  // Both steps at once (the window, whose output is there while it is open).
  static std::unique_ptr<TProgramCore> Connected(const std::string& output, IUpdateView& view,
                                                 TMainThreadDispatcher* dispatcher, std::ostream& warnings);
  // Stops the servers, then the parser (serving an update it still hands over when called on the
  // dispatcher's thread), then releases every held output and frees the cycle, regions, bindings
  // and devices; unregisters the backend.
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
  // The user's current settings (settings/current_settings.h): read at start (false: there were
  // none), kept after changes; both throw as TCurrentSettings does.
  bool LoadCurrentSettings(TCurrentSettings& current);
  void KeepCurrentSettings(TCurrentSettings& current);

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
  // One update pass, as each of the parser's hand-overs runs it (benchmarks time it alone); nothing
  // before the output is connected.
  void RunUpdate();
  // Lets go of every held key, mouse button, joystick and pad button and centres the sticks (as
  // the program ends). Nothing when the output is not connected.
  void ReleaseAll();

  // --- The models a face draws and edits ----------------------------------------------------------

  TControllerSet& Controllers() { return Parser->Controllers; }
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
};

}  // namespace kestrova
