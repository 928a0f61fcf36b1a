#pragma once
// The core objects both faces run with, built in the window's order: the keyboard and mouse
// backend, the virtual joystick and pads, the bindings and screen regions, the web module and the
// UDP server, the parser and the update cycle. Nothing listens until a face starts a server; the
// face binds the controls (the window through its mapping buttons, the headless runner all at
// once) and serves the parser's hand-overs on its main thread.

#include <iosfwd>
#include <memory>
#include <string>

#include "intake/http_parser.h"
#include "intake/main_thread.h"
#include "intake/sender_approval.h"
#include "intake/udp_intake.h"
#include "intake/update_cycle.h"
#include "intake/update_view.h"
#include "output/control_bindings.h"
#include "output/screen_regions.h"
#include "output/simulation_factory.h"
#include "settings/console_approvals.h"
#include "settings/settings_store.h"
#include "web/console_pairing.h"
#include "web/web_data_module.h"

namespace kestrova {

class TProgramCore {
 public:
  // output: the keyboard and mouse backend ("auto", "uinput", "xtest", "log", "log:PATH"); a log
  // run is a dry run, so the joystick and pads are logged too. Throws std::runtime_error when the
  // backend cannot be created. view: what the bindings and the update cycle show. The parser
  // hands its updates to dispatcher's thread.
  TProgramCore(const std::string& output, IUpdateView& view, TMainThreadDispatcher& dispatcher,
               std::ostream& warnings);
  // Stops the servers, then the parser (serving an update it still hands over when called on the
  // dispatcher's thread), then the cycle, regions, bindings and devices; unregisters the backend.
  ~TProgramCore();
  TProgramCore(const TProgramCore&) = delete;
  TProgramCore& operator=(const TProgramCore&) = delete;

  TControllerSet& Controllers() { return Parser->Controllers; }
  TSettingsModel SettingsModel() { return {Parser->Controllers, Bindings, Regions}; }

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
  std::unique_ptr<TWebDataModule> Web;
  std::unique_ptr<TUdpIntake> Udp;
  std::unique_ptr<THTTPParser> Parser;
  std::unique_ptr<TUpdateCycle> Cycle;
};

}  // namespace kestrova
