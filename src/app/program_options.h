#pragma once
// The program's options: the command line on top of the user's preferences, for the window and
// the headless runner alike. Every option is one row of OptionTable(); adding an option means
// adding a field here and a row there. The defaults are those of the parts that use the values.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/client_address.h"
#include "controllers/controller_set.h"
#include "mapping/mouse_speed.h"
#include "mapping/pointer_motion.h"

namespace kestrova {

struct TProgramOptions {
  bool Headless = false;
  TClientType Client = TClientType::InternetBrowser;
  std::optional<uint16_t> Port;   // unset: the client type's DefaultPort; 0 picks a free port
  std::string MediaFolder;
  double DeadZonePercent = TControllerSet::DefaultDeadZonePercent;  // 0 to 100
  int MouseSpeed = TMouseSpeed::Default;                            // track value
  bool PointerSmoothing = TPointerMotion::DefaultSmoothing;         // spread over the time between messages
  TPointerCurve PointerCurve = DefaultPointerCurve;
  std::string Output = "auto";      // auto, uinput, xtest, log, log:PATH
  bool AllowAnySender = false;
  bool NoPairing = false;        // any browser of the local networks may send input
  bool ForgetConsoles = false;   // empty the list of approved consoles, then end
  std::vector<std::string> AllowSenders;  // homebrew consoles approved by address at start
  bool PairSender = false;       // open pairing: a browser with the code, or the first new homebrew console
  std::string SettingsFile;      // loaded at start
  bool SettingsRequired = true;  // false for the preferences' last file: a failure is only told
  // Where the user's settings are kept (set by the program's entry for runs, not for
  // --save-settings): the profiles folder, empty for none, and the file that held what the window
  // set before there were profiles (it becomes the profile Default the first time).
  std::string ProfilesFolder;
  std::string CurrentSettingsFile;
  std::string Profile;            // --profile: the profile to start with; it must exist
  bool ListProfiles = false;      // print the profiles, then end
  // Switching profiles by the program in front; unset: on while a profile names a program.
  std::optional<bool> AutoSwitch;
  std::string SaveSettingsFile;  // written, then the program ends
  bool Debug = false;             // the window's switch "d" (-d, /d): status lamp and request time
  bool Help = false;
  bool Version = false;

  uint16_t EffectivePort() const { return Port.value_or(DefaultPort(Client)); }
  // A settings file named for this run (it must load), not the preferences' last one.
  bool SettingsFileNamed() const { return SettingsRequired && !SettingsFile.empty(); }
};

// A bad command line; the message is the one line shown to the user.
class TOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptionSpec {
  const char* Name;      // "--port"
  const char* Argument;  // "N", or nullptr for a switch
  std::string Help;
  std::function<void(TProgramOptions&, const std::string&)> Apply;  // throws TOptionError
};

const std::vector<TOptionSpec>& OptionTable();

// Reads "--name value" and "--name=value" forms, and the window's switch "d" ("-d" or "/d", any
// case), on top of base (the preferences). Throws TOptionError.
TProgramOptions ParseOptions(const std::vector<std::string>& args, TProgramOptions base = {});

std::string UsageText();

// "12.5" or "12,5" as a number; nothing for text that is no (finite) number.
std::optional<double> ReadDecimal(std::string text);

}  // namespace kestrova
