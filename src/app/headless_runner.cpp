#include "app/headless_runner.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/preferences.h"
#include "app/program_core.h"
#include "system/utf8_path.h"
#include "mapping/update_view.h"
#include "access/console_approvals.h"
#include "system/stop_signal.h"
#include "system/wakeup.h"

namespace kestrova {

namespace {

std::string PairingWindowLine(const TConsolePairing::TWindow& window) {
  if (!window.Open) return "Pairing is closed. To pair another console, start Kestrova again with --pair.";
  return std::string("Pairing code for a new console (") + (window.End ? "open for 5 minutes" : "open until one pairs") +
         "): " + GroupedCode(window.Code);
}

}  // namespace

int ListProfiles(const TProgramOptions& options, const TPreferences* preferences, std::ostream& out,
                 std::ostream& err) {
  if (options.ProfilesFolder.empty()) {
    err << "kestrova: the system names no folder for this user's own files, so there are no profiles" << std::endl;
    return 1;
  }
  TProfiles profiles(PathFromUtf8(options.ProfilesFolder), PathFromUtf8(options.CurrentSettingsFile));
  TStartProfileChoice start;
  try {
    profiles.Open();
    start = ChooseStartProfile(profiles, options.Profile, preferences);
  } catch (const TOptionError& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 1;
  }
  for (const std::string& name : profiles.Names()) out << (name == start.Name ? "* " : "  ") << name << "\n";
  out << std::flush;
  if (!start.Note.empty()) err << "kestrova: " << start.Note << std::endl;
  return 0;
}

int ForgetConsoles(std::ostream& out, std::ostream& err) {
  TConsoleApprovals approvals(DefaultApprovalsFile());
  try {
    approvals.Load();
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
  }
  const size_t count = approvals.List().size();
  try {
    approvals.Clear();
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 1;
  }
  out << "Forgot " << count << (count == 1 ? " approved console" : " approved consoles")
      << "; each must be paired again." << std::endl;
  return 0;
}

int RunHeadless(const TProgramOptions& options, TPreferences* preferences, std::ostream& out, std::ostream& err) {
  // Lines of the pairing code come from connection threads too.
  std::mutex outLock;
  TWakeup wakeup;
  TNullUpdateView view;

  // The window's objects; destroyed in reverse, so the parser goes before the bindings and the
  // devices. The parser thread runs each update itself: from the server's start on, nothing else
  // here touches the bindings or the devices, so a console's profile codes act in the pass.
  std::unique_ptr<TProgramCore> core;
  try {
    core = std::make_unique<TProgramCore>(view, TConsoleSwitches::InPass, err);
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    return 1;
  }

  // First what can fail on the user's input (the settings file, the port), then the devices: games
  // never see a joystick or pad that goes again at once.
  core->BindStartUpControls();
  // A profile switch comes from the update's thread (a console's profile code) or is handed to
  // this one (the program in front), which the loop below serves.
  TProfileEvents profileEvents;
  profileEvents.Activated = [&err, &outLock](const TProfileChange& change) {
    std::lock_guard<std::mutex> lock(outLock);
    err << "kestrova: " << ProfileChangeLine(change) << std::endl;
    if (!change.Note.empty()) err << "kestrova: " << change.Note << std::endl;
  };
  profileEvents.SwitchPending = [&wakeup] { wakeup.Wake(); };
  profileEvents.AutoSwitchStopped = [&err, &outLock](const std::string& reason) {
    std::lock_guard<std::mutex> lock(outLock);
    err << "kestrova: " << reason << std::endl;
  };
  core->SetProfileEvents(std::move(profileEvents));
  TProfileStart start;
  try {
    // Only read: nothing in this run changes a profile.
    start = core->OpenProfiles(options, preferences, false);
  } catch (const TOptionError& e) {
    err << "kestrova: " << e.what() << std::endl;
    core.reset();
    return 2;
  }
  if (!start.Name.empty()) err << "kestrova: profile \"" << start.Name << "\" is active" << std::endl;
  if (!start.Note.empty()) err << "kestrova: " << start.Note << std::endl;
  if (const std::string problem = core->AutoSwitchProblem(); !problem.empty()) err << "kestrova: " << problem << std::endl;
  // A settings file named for the run applies over the profile; the preferences' last file only
  // where the user has no settings of their own yet.
  TProgramOptions startSettings = options;
  if (start.Loaded && !options.SettingsFileNamed()) startSettings.SettingsFile.clear();
  if (!core->LoadStartSettings(startSettings, err)) {
    core.reset();
    return 2;
  }
  core->ApplyOptions(options);
  core->SetAllowAnySender(options.AllowAnySender);
  core->SetPairingRequired(!options.NoPairing);
  for (const std::string& address : options.AllowSenders) {
    try {
      core->ApproveSender(address);
    } catch (const std::exception& e) {
      err << "kestrova: " << e.what() << std::endl;
    }
  }
  TConsoleEvents events;
  events.SenderRefused = [&err, &outLock](const std::string& address) {
    std::lock_guard<std::mutex> lock(outLock);
    err << "kestrova: refused input from " << address << ", a console that is not approved. To approve it, start "
        << "with --allow " << address << ", or with --pair and send from the console within 5 minutes." << std::endl;
  };
  // Told on both streams: the output for whoever watches, the log for what was let in.
  events.SenderApproved = [&out, &err, &outLock](const std::string& address) {
    std::lock_guard<std::mutex> lock(outLock);
    out << "Approved the console at " << address << "; it is kept for later starts." << std::endl;
    err << "kestrova: approved the console at " << address << " (it sent while pairing was open)" << std::endl;
  };

  // Browser pairing: opened by --pair, or by itself while no browser is paired. The lines come
  // from connection threads too.
  const bool browser = options.Client == TClientType::InternetBrowser;
  const bool pairBrowsers = browser && !options.NoPairing;
  if (pairBrowsers) {
    if (options.PairSender) core->OpenPairing(TClientType::InternetBrowser);
    events.PairingChanged = [&out, &outLock](const TConsolePairing::TWindow& window) {
      std::lock_guard<std::mutex> lock(outLock);
      out << PairingWindowLine(window) << std::endl;
    };
    events.WrongCode = [&out, &outLock](const std::string& address) {
      std::lock_guard<std::mutex> lock(outLock);
      out << "Wrong pairing codes from " << address << "." << std::endl;
    };
    events.Paired = [&out, &err, &outLock](const std::string& label) {
      std::lock_guard<std::mutex> lock(outLock);
      out << "Paired the console at " << label << "." << std::endl;
      err << "kestrova: paired the console at " << label << std::endl;
    };
  }
  core->SetConsoleEvents(std::move(events));

  // Start: the core gives every controller the dead zone, then starts the one server of the client type.
  TServerStart server;
  try {
    server = core->StartServer(options.Client, options.EffectivePort(), options.Port.has_value());
  } catch (const TServerStartError& e) {
    // One write, so that a warning from another thread cannot land inside it.
    std::string text = std::string(HeadlessServerStartFailedMessage) + "\n(" + e.what() + ")\n";
    if (!e.Advice.empty()) text += e.Advice + "\n";
    err << text << std::flush;
    core.reset();
    return 1;
  }
  const uint16_t port = server.Port;

  try {
    core->ConnectOutput(options.Output);
  } catch (const std::exception& e) {
    err << "kestrova: " << e.what() << std::endl;
    core.reset();
    return 1;
  }
  // A fixed line that scripts read the port from (after --port 0 above all): the address lines
  // vary by machine. One write, so that no warning from another thread lands inside it.
  err << ListeningLine(options.Client, port) + "\n" << std::flush;
  err << "kestrova: keyboard and mouse output: " << core->OutputBackend() << std::endl;
  // What each output can do, and what to do about one that cannot.
  for (const TOutputStatus& status : core->OutputStatus()) err << "kestrova: " << OutputStatusLine(status) << "\n";

  // Told beside the addresses it changes.
  if (!server.Note.empty()) out << server.Note << "\n";
  out << (browser ? "URL to use in the Wii U Internet Browser:" : "IP address to use in the homebrew:") << "\n";
  {
    std::lock_guard<std::mutex> lock(outLock);
    for (const auto& line : ClientAddressList(options.Client, LocalAddresses(), port)) out << line << "\n";
    if (pairBrowsers) out << PairingWindowLine(core->PairingWindow()) << "\n";
    if (!browser && options.PairSender && !options.NoPairing) {
      core->OpenPairing(TClientType::Homebrew);
      out << "Pairing: the first new console that sends in the next 5 minutes is approved.\n";
    }
    out << std::flush;
  }

  std::atomic<bool> quit{false};
  std::thread signals([&] {
    WaitForStopSignal();
    quit = true;
    wakeup.Wake();
  });
  // Nothing to serve: the main thread sleeps until the stop, or until a pairing window's time is
  // up, which it then closes (and says so).
  while (!quit.load()) {
    std::chrono::microseconds wait = std::chrono::hours(1);
    if (const auto end = pairBrowsers ? core->PairingWindow().End : std::nullopt)
      wait = std::clamp(std::chrono::ceil<std::chrono::microseconds>(*end - TConsolePairing::TClock::now()),
                        std::chrono::microseconds(1000), wait);
    wakeup.Sleep(wait);
    core->ServeProfileSwitch();
  }
  signals.join();
  err << "kestrova: stopping" << std::endl;
  core.reset();
  return 0;
}

}  // namespace kestrova
