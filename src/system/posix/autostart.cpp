/*
 * Switches the program's start at login on and off through a desktop entry in the user's autostart
 * folder, and tells whether that entry starts a given program. Enabling writes the whole entry,
 * with the program's path escaped for its Exec line; disabling deletes the file. The check reads
 * the file afresh, undoes the escaping in reverse order and compares the program found with the
 * one asked about, so edits made by the user or the desktop count. No state is kept between calls.
 */
#include "system/autostart.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "system/file_access.h"
#include "system/user_folders.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

constexpr const char* EntryName = "io.kestrova.Kestrova.desktop";
// Characters that make an Exec argument need quotes in a desktop entry.
constexpr const char* ReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

fs::path EntryFile() {
  // The autostart folder sits beside the program's own configuration folder.
  const fs::path config = UserConfigFolder();
  // An empty path is passed on and means that there is no place for the entry; callers test for
  // it. Otherwise a configuration folder X/kestrova gives X/autostart.
  return config.empty() ? config : config.parent_path() / "autostart" / EntryName;
}

// The program as one Exec argument: quoted when it must be, with the string escapes every value
// has on top (they are undone first when the entry is read).
std::string ExecValue(const std::string& program) {
  // Two layers, which ExecProgram takes off from the outside in. For /opt/a$b the $ calls for
  // quotes and a backslash, giving "/opt/a\$b"; the second loop then doubles the backslash, so the
  // file holds "/opt/a\\$b".
  const bool quote = program.find_first_of(ReservedInExec) != std::string::npos;
  std::string argument = quote ? "\"" : "";
  for (const char c : program) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    if (c == '%') argument += '%';  // a lone % starts a field code
    argument += c;
  }
  if (quote) argument += '"';
  std::string value;
  for (const char c : argument) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string Unescaped(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (const char next = value[++i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: text += '\\', text += next;  // left for the quoting rules
    }
  }
  return text;
}

// The program an Exec value starts: its first argument.
std::string ExecProgram(std::string_view value) {
  const std::string command = Unescaped(value);
  size_t at = command.find_first_not_of(" \t");
  // Empty means that no program could be read; Resolved passes it on and AutostartStarts then
  // answers false.
  if (at == std::string::npos) return {};
  std::string program;
  if (command[at] == '"') {
    for (++at; at < command.size() && command[at] != '"'; ++at) {
      // Skips the backslash and takes the next character literally, so an escaped quote does not
      // end the argument.
      if (command[at] == '\\' && at + 1 < command.size()) ++at;
      program += command[at];
    }
    if (at == command.size()) return {};  // no closing quote
  } else {
    // Without a blank after the program, npos - at still exceeds what is left, and substr stops at
    // the end of the text.
    program = command.substr(at, command.find_first_of(" \t", at) - at);
  }
  // Undoes the doubling of ExecValue: 50%% becomes 50%. A single % stays.
  std::string bare;
  for (size_t i = 0; i < program.size(); ++i) {
    bare += program[i];
    if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%') ++i;
  }
  return bare;
}

// A bare name is looked up in PATH, as the session starts it.
fs::path Resolved(const std::string& program) {
  // A name with a slash is a path already and is not searched for.
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Strips \r too, so that an entry saved with CRLF line ends reads the same.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Exec stays unset when the entry has no such key. Enabled starts as true because an entry counts
// as on until a key switches it off.
struct TEntry {
  std::optional<std::string> Exec;
  bool Enabled = true;
};

TEntry ReadEntry(const std::string& text) {
  TEntry entry;
  bool inMain = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trimmed(std::string_view(text).substr(at, end - at));
    // For a last line without a newline this is one past the size, which ends the loop.
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Keys count only inside this group; an Exec in another group, such as that of an extra
      // action, must not replace the main one.
      inMain = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inMain || eq == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, eq));
    const std::string_view value = Trimmed(line.substr(eq + 1));
    if (key == "Exec") entry.Exec = std::string(value);
    // Hidden=true is how a user (or a desktop's settings) switches an autostart entry off.
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
      entry.Enabled = false;
  }
  return entry;
}

}  // namespace

std::string AutostartCaption() { return "Start with the desktop"; }

// Answers false for whatever keeps the entry from being read or matched, without throwing for a
// file that cannot be read, so a caller can simply show the state.
bool AutostartStarts(const fs::path& program) {
  const fs::path file = EntryFile();
  if (file.empty() || program.empty()) return false;
  std::optional<std::string> text;
  try {
    text = ReadFileText(file);
  } catch (const std::exception&) {
    return false;
  }
  if (!text) return false;
  const TEntry entry = ReadEntry(*text);
  if (!entry.Exec || !entry.Enabled) return false;
  const fs::path started = Resolved(ExecProgram(*entry.Exec));
  std::error_code ec;
  // Compares the files, not the spelling of the paths: a symbolic link to the program matches. A
  // path that no longer exists sets ec or gives false.
  return !started.empty() && fs::equivalent(started, program, ec) && !ec;
}

// Writes a complete new entry rather than editing the old one, so a Hidden=true left by the user
// is gone afterwards and the entry is on again. Every failure is thrown as a sentence fit to show.
void EnableAutostart(const fs::path& program) {
  const fs::path file = EntryFile();
  if (file.empty())
    throw std::runtime_error("Kestrova cannot start with the desktop: neither XDG_CONFIG_HOME nor HOME names a folder "
                             "for its autostart entry.");
  if (program.empty())
    throw std::runtime_error("Kestrova cannot start with the desktop: the system does not tell where the program is.");
  const std::string where = "The autostart entry " + Utf8FromPath(file) + " could not be written: ";
  std::error_code ec;
  // A new user account may not have the autostart folder yet; one that exists is no error.
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(where + ec.message() + ".");
  // Name and icon as the application menu shows them.
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Kestrova\n"
      "Comment=Use the controllers of a Nintendo console as keyboard, mouse and gamepad on this PC\n"
      "Exec=" + ExecValue(program.string()) + "\n"
      "Icon=io.kestrova.Kestrova\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  try {
    ReplaceFileContent(file, text, false);
  } catch (const std::exception& e) {
    throw std::runtime_error(where + e.what() + ".");
  }
}

void DisableAutostart() {
  const fs::path file = EntryFile();
  if (file.empty()) return;
  std::error_code ec;
  // Removing a file that is not there leaves ec clear, so switching off twice succeeds.
  fs::remove(file, ec);
  if (ec)
    throw std::runtime_error("The autostart entry " + Utf8FromPath(file) + " could not be removed: " + ec.message() +
                             ".");
}

}  // namespace kestrova
