#pragma once
// The core objects both faces run with: the bindings and screen regions, the web module and the
// UDP server, the parser and the update cycle; then, through ConnectOutput, the keyboard and mouse
// backend and the virtual joystick and pads. Nothing listens until a face starts a server (the
// headless runner takes its port before any device appears); the face binds the controls (the
// window through its mapping buttons, the headless runner all at once) and serves the parser's
// hand-overs on its main thread, which it does only once the output is connected.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/client_address.h"

#include "intake/http_parser.h"
#include "system/main_thread.h"
#include "access/sender_approval.h"
#include "intake/udp_intake.h"
#include "mapping/update_cycle.h"
#include "mapping/update_view.h"
#include "mapping/control_bindings.h"
#include "output/output_status.h"
#include "mapping/screen_regions.h"
#include "output/simulation_factory.h"
#include "access/console_approvals.h"
#include "settings/settings_store.h"
#include "access/console_pairing.h"
#include "web/web_data_module.h"

namespace kestrova {

// A server as started: the port it listens on, and a line for the user when that is not the port
// it was started for.
struct TServerStart {
  uint16_t Port = 0;
  std::string Note;
};

// A server that could not listen. Advice, when not empty, is a line on why and what to do beyond
// what a face says on any failure.
class TServerStartError : public std::runtime_error {
 public:
  TServerStartError(const std::string& what, std::string advice)
      : std::runtime_error(what), Advice(std::move(advice)) {}
  std::string Advice;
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
  // dispatcher's thread), then the cycle, regions, bindings and devices; unregisters the backend.
  ~TProgramCore();
  TProgramCore(const TProgramCore&) = delete;
  TProgramCore& operator=(const TProgramCore&) = delete;

  TControllerSet& Controllers() { return Parser->Controllers; }
  // Makes the device a code needs (joystick, Xbox pad, DualShock 4 pad), once; a device that cannot
  // be made is told once on the warnings.
  void PlugInDeviceFor(AssignmentCode code);
  // One line per output (keyboard and mouse, pads, joystick): ready, or what is missing and what
  // to do. Known once the output is connected.
  std::vector<TOutputStatus> OutputStatus() const;
  TSettingsModel SettingsModel() { return {Parser->Controllers, Bindings, Regions, &Motion}; }
  // Starts the client type's server on port. askedFor: the user chose that port (the command
  // line, typed in the window, or remembered from such a choice). A port that was not asked for
  // and needs a privilege the program lacks gives way to the first free one from
  // FallbackPortFirst to FallbackPortLast, and Note says so; one that was asked for fails. Throws
  // TServerStartError, or std::runtime_error when the server already runs.
  TServerStart StartServer(TClientType client, uint16_t port, bool askedFor);

  // The consoles the user approved, from the user's own file, and the pairing of new browsers
  // (required from the start; the faces may turn it off).
  TConsoleApprovals Approvals{DefaultApprovalsFile()};
  std::unique_ptr<TConsolePairing> Pairing;
  std::unique_ptr<TSenderApproval> Senders;
  TInputSimulationSetup Input;
  std::unique_ptr<TVJoy> VJoy;
  std::unique_ptr<TXboxController> Xbox;
  std::unique_ptr<TDualShockController> DualShock;
  TControlBindings Bindings;
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  std::unique_ptr<TWebDataModule> Web;
  std::unique_ptr<TUdpIntake> Udp;
  std::unique_ptr<THTTPParser> Parser;
  std::unique_ptr<TUpdateCycle> Cycle;

 private:
  std::ostream& Warnings;
  std::atomic<bool> OutputConnected{false};
  bool JoystickPlugged = false, XboxPlugged = false, DualShockPlugged = false;
  // Why there is no pad library at all (words after a pad's name); empty when there is one.
  std::string PadsAbsent;
  // The backends the device factory chose ("library", "uinput", "log", "none").
  std::string JoystickBackend, PadsBackend;
};

}  // namespace kestrova
