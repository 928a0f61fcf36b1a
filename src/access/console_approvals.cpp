#include "access/console_approvals.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <pugixml.hpp>

#include "system/file_access.h"
#include "system/secrets.h"
#include "system/user_folders.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBrowser = "browser";
constexpr const char* kHomebrew = "homebrew";

std::vector<TApprovedConsole> ParseConsoles(const std::string& text) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
  if (!result) throw std::runtime_error(std::string("is not readable XML (") + result.description() + ")");
  const pugi::xml_node root = document.child("Consoles");
  if (!root) throw std::runtime_error("has no <Consoles> list");
  std::vector<TApprovedConsole> consoles;
  for (const pugi::xml_node node : root.children("Console")) {
    TApprovedConsole console;
    const std::string kind = node.attribute("kind").as_string();
    console.Label = node.attribute("label").as_string();
    console.Approved = node.attribute("approved").as_string();
    if (kind == kBrowser) {
      console.Kind = TApprovedConsole::TKind::Browser;
      console.TokenHash = node.attribute("tokenHash").as_string();
      if (console.TokenHash.size() != 64) continue;  // not a hash this program wrote
    } else if (kind == kHomebrew) {
      console.Kind = TApprovedConsole::TKind::Homebrew;
      console.Address = node.attribute("address").as_string();
      if (console.Address.empty()) continue;
    } else {
      continue;  // a kind of a later version: left out, not an error
    }
    consoles.push_back(std::move(console));
  }
  return consoles;
}

// The list in the file; a missing file is an empty list. Throws when the file cannot be read as one.
std::vector<TApprovedConsole> ReadConsoles(const fs::path& path) {
  const std::optional<std::string> text = ReadFileText(path);
  return text ? ParseConsoles(*text) : std::vector<TApprovedConsole>();
}

std::string ConsolesText(const std::vector<TApprovedConsole>& consoles) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("utf-8");
  pugi::xml_node root = document.append_child("Consoles");
  for (const auto& console : consoles) {
    pugi::xml_node node = root.append_child("Console");
    const bool browser = console.Kind == TApprovedConsole::TKind::Browser;
    node.append_attribute("kind").set_value(browser ? kBrowser : kHomebrew);
    node.append_attribute("label").set_value(console.Label.c_str());
    node.append_attribute("approved").set_value(console.Approved.c_str());
    if (browser)
      node.append_attribute("tokenHash").set_value(console.TokenHash.c_str());
    else
      node.append_attribute("address").set_value(console.Address.c_str());
  }
  std::ostringstream text;
  document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
  return text.str();
}

}  // namespace

fs::path DefaultApprovalsFile() {
  const fs::path folder = UserConfigFolder();
  return folder.empty() ? fs::path() : folder / "consoles.xml";
}

std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

TConsoleApprovals::TConsoleApprovals(fs::path path) : Path(std::move(path)) {}

TConsoleApprovals::~TConsoleApprovals() { StopWatching(); }

void TConsoleApprovals::StopWatching() {
  {
    std::lock_guard<std::mutex> lock(WatchLock);
    WatchStop = true;
  }
  WatchWake.notify_all();
  if (Watch.joinable()) Watch.join();
}

TConsoleApprovals::TStamp TConsoleApprovals::ReadStamp() const {
  TStamp stamp;
  std::error_code ec;
  stamp.Written = fs::last_write_time(Path, ec);
  if (ec) return {};
  stamp.Size = fs::file_size(Path, ec);
  if (ec) return {};
  stamp.Exists = true;
  return stamp;
}

bool TConsoleApprovals::ReloadIfChanged() {
  if (Path.empty()) return false;
  std::string problem;
  {
    std::lock_guard<std::mutex> lock(Lock);
    const TStamp now = ReadStamp();
    if (now == Known) return false;
    Known = now;
    try {
      Consoles = ReadConsoles(Path);
    } catch (const std::exception& e) {
      Consoles.clear();
      problem = "The list of approved consoles " + Utf8FromPath(Path) + " " + e.what() +
                ". No console is approved until it is paired again.";
    }
  }
  Notify();
  if (!problem.empty()) throw std::runtime_error(problem);
  return true;
}

void TConsoleApprovals::WatchFile(std::chrono::milliseconds interval, std::function<void(const std::string&)> onProblem) {
  if (Path.empty() || Watch.joinable()) return;
  Watch = std::thread([this, interval, onProblem = std::move(onProblem)] {
    std::unique_lock<std::mutex> lock(WatchLock);
    while (!WatchWake.wait_for(lock, interval, [this] { return WatchStop; })) {
      lock.unlock();
      try {
        ReloadIfChanged();
      } catch (const std::exception& e) {
        if (onProblem) onProblem(e.what());
      }
      lock.lock();
    }
  });
}

void TConsoleApprovals::Load() {
  std::lock_guard<std::mutex> lock(Lock);
  Consoles.clear();
  if (Path.empty()) return;
  Known = ReadStamp();
  try {
    Consoles = ReadConsoles(Path);
  } catch (const std::exception& e) {
    fs::path aside = Path;
    aside += ".broken";
    std::error_code ec;
    fs::rename(Path, aside, ec);
    Known = ReadStamp();
    throw std::runtime_error("The list of approved consoles " + Utf8FromPath(Path) + " " + e.what() +
                             (ec ? std::string("; it is left as it is") : "; it was moved to " + Utf8FromPath(aside)) +
                             ". Consoles must be paired again.");
  }
}

std::vector<TApprovedConsole> TConsoleApprovals::List() const {
  std::lock_guard<std::mutex> lock(Lock);
  return Consoles;
}

bool TConsoleApprovals::BrowserApproved(std::string_view tokenHash) const {
  std::lock_guard<std::mutex> lock(Lock);
  bool found = false;
  for (const auto& console : Consoles)
    if (console.Kind == TApprovedConsole::TKind::Browser && SameSecret(console.TokenHash, tokenHash)) found = true;
  return found;
}

bool TConsoleApprovals::AddressApproved(std::string_view address) const {
  std::lock_guard<std::mutex> lock(Lock);
  for (const auto& console : Consoles)
    if (console.Kind == TApprovedConsole::TKind::Homebrew && console.Address == address) return true;
  return false;
}

void TConsoleApprovals::AddBrowser(std::string label, std::string tokenHash) {
  TApprovedConsole console;
  console.Kind = TApprovedConsole::TKind::Browser;
  console.Label = std::move(label);
  console.TokenHash = std::move(tokenHash);
  Add(std::move(console));
}

void TConsoleApprovals::AddAddress(std::string address, std::string label) {
  TApprovedConsole console;
  console.Kind = TApprovedConsole::TKind::Homebrew;
  console.Label = std::move(label);
  console.Address = std::move(address);
  Add(std::move(console));
}

void TConsoleApprovals::Add(TApprovedConsole console) {
  console.Approved = UtcTimestamp();
  {
    std::lock_guard<std::mutex> lock(Lock);
    // An address is approved once.
    for (const auto& known : Consoles)
      if (console.Kind == TApprovedConsole::TKind::Homebrew && known.Kind == console.Kind &&
          known.Address == console.Address)
        return;
    Consoles.push_back(std::move(console));
  }
  Changed();
}

void TConsoleApprovals::Remove(size_t index) {
  {
    std::lock_guard<std::mutex> lock(Lock);
    if (index >= Consoles.size()) return;
    Consoles.erase(Consoles.begin() + static_cast<std::ptrdiff_t>(index));
  }
  Changed();
}

void TConsoleApprovals::Clear() {
  {
    std::lock_guard<std::mutex> lock(Lock);
    Consoles.clear();
  }
  Changed();
}

void TConsoleApprovals::Changed() {
  std::string error;
  {
    std::lock_guard<std::mutex> lock(Lock);
    try {
      SaveLocked();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  Notify();
  if (!error.empty()) throw std::runtime_error(error);
}

void TConsoleApprovals::SetOnChanged(std::function<void()> onChanged) {
  std::lock_guard<std::mutex> lock(CallbackLock);
  OnChanged = std::move(onChanged);
}

void TConsoleApprovals::Notify() {
  if (OnRevisited) OnRevisited();
  std::function<void()> onChanged;
  {
    std::lock_guard<std::mutex> lock(CallbackLock);
    onChanged = OnChanged;
  }
  if (onChanged) onChanged();
}

void TConsoleApprovals::SaveLocked() {
  if (Path.empty()) return;
  std::error_code ec;
  fs::create_directories(Path.parent_path(), ec);
  try {
    ReplaceFileContent(Path, ConsolesText(Consoles), true);
    // Our own write is no news to the watch.
    Known = ReadStamp();
  } catch (const std::exception& e) {
    throw std::runtime_error("The list of approved consoles could not be saved to " + Utf8FromPath(Path) + ": " +
                             e.what());
  }
}

}  // namespace kestrova
