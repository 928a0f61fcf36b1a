#include "app/program_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <boost/asio/ip/address.hpp>

#include "access/peer_filter.h"
#include "output/simulation_factory.h"
#include "system/utf8_path.h"

namespace kestrova {
namespace {

int ReadInteger(const std::string& text, int minimum, int maximum, const std::string& option) {
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
    throw TOptionError(option + " needs a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum) + ", not '" + text + "'");
  return value;
}

// A default as the help shows it: "10", "12.5".
std::string Shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// "5..20", the track's range.
const char* MouseSpeedArgument() {
  static const std::string text = std::to_string(TMouseSpeed::Minimum) + ".." + std::to_string(TMouseSpeed::Maximum);
  return text.c_str();
}

}  // namespace

std::optional<double> ReadDecimal(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  double value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || err != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The --output words of this platform, as the help shows them.
const char* OutputArgument() {
  static const std::string text = ListedInputSimulations("|") + "log[:PATH]";
  return text.c_str();
}

const std::vector<TOptionSpec>& OptionTable() {
  static const std::vector<TOptionSpec> table = {
      {"--headless", nullptr, "run without a window (needed when there is no display)",
       [](TProgramOptions& o, const std::string&) { o.Headless = true; }},
      {"--client", "browser|homebrew", "client type: the console's Internet Browser (HTTP) or the homebrew client (UDP)",
       [](TProgramOptions& o, const std::string& v) {
         if (v == "browser")
           o.Client = TClientType::InternetBrowser;
         else if (v == "homebrew")
           o.Client = TClientType::Homebrew;
         else
           throw TOptionError("--client must be 'browser' or 'homebrew', not '" + v + "'");
       }},
      {"--port", "N",
       "port to listen on (default " + std::to_string(DefaultPort(TClientType::InternetBrowser)) + " for browser, " +
           std::to_string(DefaultPort(TClientType::Homebrew)) + " for homebrew; 0 picks a free one)",
       [](TProgramOptions& o, const std::string& v) { o.Port = static_cast<uint16_t>(ReadInteger(v, 0, 65535, "--port")); }},
      {"--media", "DIR", "folder of the videos and images offered to the console",
       [](TProgramOptions& o, const std::string& v) {
         std::error_code ec;
         if (!std::filesystem::is_directory(PathFromUtf8(v), ec)) throw TOptionError("--media: '" + v + "' is not a folder");
         o.MediaFolder = v;
       }},
      {"--dead-zone", "PERCENT",
       "stick dead zone in percent, 0 to 100 (default " + Shown(TControllerSet::DefaultDeadZonePercent) + ")",
       [](TProgramOptions& o, const std::string& v) {
         const std::optional<double> percent = ReadDecimal(v);
         if (!percent || *percent < 0 || *percent > 100)
           throw TOptionError("--dead-zone needs a number from 0 to 100, not '" + v + "'");
         o.DeadZonePercent = *percent;
       }},
      {"--mouse-speed", MouseSpeedArgument(),
       "mouse speed (default " + std::to_string(TMouseSpeed::Default) +
           "; the pointer moves value x 0.5 per message)",
       [](TProgramOptions& o, const std::string& v) {
         o.MouseSpeed = ReadInteger(v, TMouseSpeed::Minimum, TMouseSpeed::Maximum, "--mouse-speed");
       }},
      {"--pointer-smoothing", "on|off",
       std::string("spread stick pointer motion over the time between messages (default ") +
           (TPointerMotion::DefaultSmoothing ? "on" : "off") + ")",
       [](TProgramOptions& o, const std::string& v) {
         if (v != "on" && v != "off") throw TOptionError("--pointer-smoothing must be 'on' or 'off', not '" + v + "'");
         o.PointerSmoothing = v == "on";
       }},
      {"--pointer-curve", "linear|quadratic|cubic",
       std::string("response of stick pointer motion; quadratic and cubic aim finer near the centre (default ") +
           PointerCurveName(DefaultPointerCurve) + ")",
       [](TProgramOptions& o, const std::string& v) {
         const auto curve = PointerCurveFromName(v);
         if (!curve) throw TOptionError("--pointer-curve must be 'linear', 'quadratic' or 'cubic', not '" + v + "'");
         o.PointerCurve = *curve;
       }},
      {"--output", OutputArgument(), "where key, mouse and pad output goes (log: JSON lines, '-' standard output)",
       [](TProgramOptions& o, const std::string& v) {
         const auto& words = PlatformInputSimulations();
         if (std::find(words.begin(), words.end(), v) == words.end() && v != "log" && v.rfind("log:", 0) != 0)
           throw TOptionError("--output must be " + ListedInputSimulations(", ") + "log or log:PATH, not '" + v + "'");
         if (v == "log:") throw TOptionError("--output log: needs a file name (or '-')");
         o.Output = v;
       }},
      {"--allow-any-sender", nullptr, "also answer consoles outside the local networks (off by default)",
       [](TProgramOptions& o, const std::string&) { o.AllowAnySender = true; }},
      {"--no-pairing", nullptr, "accept input from any console on the local network, paired or not",
       [](TProgramOptions& o, const std::string&) { o.NoPairing = true; }},
      {"--allow", "ADDRESS", "approve the homebrew console at this IP address of the local networks (may be repeated; kept for later starts)",
       [](TProgramOptions& o, const std::string& v) {
         boost::system::error_code ec;
         const auto address = boost::asio::ip::make_address(v, ec);
         if (ec) throw TOptionError("--allow needs an IP address, not '" + v + "'");
         // The form datagrams are compared in: "::ffff:192.168.1.5" is 192.168.1.5.
         o.AllowSenders.push_back(Unmapped(address).to_string());
       }},
      {"--pair", nullptr, "open pairing for 5 minutes: a browser pairs with the printed code, or the first new homebrew console that sends is approved",
       [](TProgramOptions& o, const std::string&) { o.PairSender = true; }},
      {"--forget-consoles", nullptr, "remove every paired or approved console, then end",
       [](TProgramOptions& o, const std::string&) { o.ForgetConsoles = true; }},
      {"--settings", "FILE", "load assignments and screen regions from a settings file at start",
       [](TProgramOptions& o, const std::string& v) {
         if (v.empty()) throw TOptionError("--settings needs a file name");
         o.SettingsFile = v;
       }},
      {"--save-settings", "FILE", "write the assignments and screen regions (after --settings) to FILE and exit",
       [](TProgramOptions& o, const std::string& v) {
         if (v.empty()) throw TOptionError("--save-settings needs a file name");
         o.SaveSettingsFile = v;
       }},
      {"--profile", "NAME", "start with this profile (see --list-profiles)",
       [](TProgramOptions& o, const std::string& v) {
         if (v.empty()) throw TOptionError("--profile needs a profile's name");
         o.Profile = v;
       }},
      {"--list-profiles", nullptr, "print the profiles, the one a start takes marked with *, then exit",
       [](TProgramOptions& o, const std::string&) { o.ListProfiles = true; }},
      {"--auto-switch", "on|off",
       "switch to the profile of the program in front (default: on while a profile names a program)",
       [](TProgramOptions& o, const std::string& v) {
         if (v != "on" && v != "off") throw TOptionError("--auto-switch must be 'on' or 'off', not '" + v + "'");
         o.AutoSwitch = v == "on";
       }},
      {"-d", nullptr, "window: show the status lamp and the request mean time",
       [](TProgramOptions& o, const std::string&) { o.Debug = true; }},
      {"--help", nullptr, "show this help", [](TProgramOptions& o, const std::string&) { o.Help = true; }},
      {"--version", nullptr, "show the version", [](TProgramOptions& o, const std::string&) { o.Version = true; }},
  };
  return table;
}

TProgramOptions ParseOptions(const std::vector<std::string>& args, TProgramOptions options) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // The window's debug switch keeps its old spellings: "-d" or "/d" in any case.
    if (name.size() == 2 && (name[0] == '-' || name[0] == '/') && (name[1] == 'd' || name[1] == 'D')) name = "-d";
    const TOptionSpec* spec = nullptr;
    for (const auto& row : OptionTable())
      if (name == row.Name) spec = &row;
    if (!spec) throw TOptionError("unknown option '" + args[i] + "' (try --help)");
    if (spec->Argument && !value) {
      if (i + 1 >= args.size()) throw TOptionError(name + " needs a value: " + spec->Argument);
      value = args[++i];
    }
    if (!spec->Argument && value) throw TOptionError(name + " takes no value");
    spec->Apply(options, value.value_or(""));
  }
  // After the whole line: --allow-any-sender may come before or after --allow.
  if (!options.AllowAnySender) {
    const auto local = TPeerFilter::LocalNetworks();
    for (const std::string& text : options.AllowSenders) {
      boost::system::error_code ec;
      const auto address = boost::asio::ip::make_address(text, ec);
      if (!ec && std::none_of(local.begin(), local.end(), [&](const TNetwork& n) { return TPeerFilter::Contains(n, address); }))
        throw TOptionError("--allow " + text +
                           ": that address is outside the local networks; add --allow-any-sender to take it");
    }
  }
  return options;
}

std::string UsageText() {
  std::ostringstream text;
  text << "Usage: kestrova [--headless] [options]\n"
          "Turns the controllers of a Nintendo console into keyboard, mouse and pad input.\n\nOptions:\n";
  for (const auto& row : OptionTable()) {
    std::string left = std::string("  ") + row.Name + (row.Argument ? std::string(" ") + row.Argument : "");
    if (left.size() < 34) left.resize(34, ' ');
    else left += "\n" + std::string(34, ' ');
    text << left << row.Help << "\n";
  }
  return text.str();
}

}  // namespace kestrova
