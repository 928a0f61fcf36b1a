/*
 * Reads a file of key=value lines, lays its values over the program options and writes the lines
 * back. Load comes first; the other methods work on the Lines it filled, which hold the text of
 * each line beside its key and value, so lines with unknown keys survive a rewrite. Broken makes
 * Get answer nothing and Save write nothing, and Changed spares the file a rewrite when no value
 * differs.
 */
#include "app/preferences.h"

#include <stdexcept>

#include "text/ascii_case.h"
#include "system/file_access.h"
#include "system/user_folders.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace {

// Preference keys that set options, in the order a new file lists them.
constexpr const char* OptionKeys[] = {"settings",    "client",      "port",
                                      "media",       "mouse-speed", "dead-zone",
                                      "pointer-smoothing", "pointer-curve", "auto-switch"};

std::string Trimmed(std::string_view text) { return std::string(TrimAscii(text, " \t\r")); }

}  // namespace

// An empty path means there is no place for the file; Load and Save then do nothing.
std::filesystem::path DefaultPreferencesFile() {
  const std::filesystem::path folder = UserConfigFolder();
  return folder.empty() ? folder : folder / "Kestrova.conf";
}

void TPreferences::Load() {
  Lines.clear();
  Broken = Changed = false;
  if (File.empty()) return;
  const std::string where = "The preferences file " + Utf8FromPath(File);
  std::string text;
  try {
    std::optional<std::string> read = ReadFileText(File);
    // No file is not a broken file: Lines stays empty, and a Set followed by Save creates it.
    if (!read) return;
    text = std::move(*read);
  } catch (const std::exception& e) {
    // Set before the throw, so that a caller who catches it and goes on cannot overwrite the file.
    Broken = true;
    throw std::runtime_error(where + " " + e.what() + "; the defaults are used and the file is left as it is.");
  }
  size_t number = 0;
  // A final line break adds no empty line: for "a=1\n" end is 3, at becomes 4, the size, and the
  // loop ends after one line.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string bare = Trimmed(line);
    TLine entry{line, {}, {}};
    if (!bare.empty() && bare[0] != '#' && bare[0] != ';' && bare[0] != '[') {
      const size_t eq = bare.find('=');
      // "=5" has no name and is refused too, while "media=" is accepted with an empty value.
      if (eq == std::string::npos || eq == 0) {
        Lines.clear();
        Broken = true;
        throw std::runtime_error(where + " has a line that is not \"name=value\" (line " + std::to_string(number) +
                                 "); the defaults are used and the file is left as it is.");
      }
      // Split at the first "=", so a value may contain more of them.
      entry.Key = Trimmed(bare.substr(0, eq));
      entry.Value = Trimmed(bare.substr(eq + 1));
    }
    Lines.push_back(std::move(entry));
  }
}

// Works on a copy that replaces base only after the last key. Each value is parsed as "--key
// value", so the file follows the command line's rules.
std::string TPreferences::ApplyTo(TProgramOptions& base) {
  if (Broken) return {};
  TProgramOptions options = base;
  std::string notes;
  for (const std::string key : OptionKeys) {
    const auto value = Get(key);
    // An empty file or folder name means none.
    if (!value || (value->empty() && (key == "settings" || key == "media"))) continue;
    try {
      // "client" stands before "port" in OptionKeys, so the default port below is that of the
      // remembered client type.
      options = ParseOptions({"--" + key, *value}, std::move(options));
      // The window writes the default port whenever the client type changes: that is no choice,
      // and the default may move where the system keeps it for privileged programs.
      if (key == "port" && options.Port == DefaultPort(options.Client)) options.Port.reset();
    } catch (const TOptionError& e) {
      // A media folder that went away is no broken file: the rest still holds.
      if (key == "media") {
        notes += "The media folder \"" + *value + "\" of the preferences is no longer there; none is offered.";
        continue;
      }
      Broken = true;
      throw std::runtime_error("The preferences file " + Utf8FromPath(File) + " has a bad \"" + key + "\": " +
                               e.what() + "; the defaults are used and the file is left as it is.");
    }
  }
  base = std::move(options);
  return notes;
}

std::optional<std::string> TPreferences::Get(const std::string& key) const {
  if (Broken) return std::nullopt;
  // The last one counts, as it would on a command line.
  for (auto it = Lines.rbegin(); it != Lines.rend(); ++it)
    if (it->Key == key) return it->Value;
  return std::nullopt;
}

void TPreferences::Set(const std::string& key, const std::string& value) {
  // A line break would make a second line out of the rest.
  std::string clean = value;
  for (char& c : clean)
    if (c == '\n' || c == '\r') c = ' ';
  clean = Trimmed(clean);
  for (auto it = Lines.rbegin(); it != Lines.rend(); ++it) {
    // Searched from the end as in Get, so of two lines with the same key the one that counts is
    // changed.
    if (it->Key != key) continue;
    if (it->Value == clean) return;
    it->Value = clean;
    // The whole line is written anew: "port = 80" set to 81 becomes "port=81".
    it->Text = key + "=" + clean;
    Changed = true;
    return;
  }
  if (Lines.empty()) {
    Lines.push_back({"# Kestrova's preferences. Options on the command line override them for one run.", {}, {}});
    Lines.push_back({"[General]", {}, {}});
  }
  Lines.push_back({key + "=" + clean, key, clean});
  Changed = true;
}

void TPreferences::Save() {
  if (Broken || !Changed || File.empty()) return;
  std::string text;
  for (const TLine& line : Lines) text += line.Text + "\n";
  try {
    std::error_code ec;
    std::filesystem::create_directories(File.parent_path(), ec);
    ReplaceFileContent(File, text, true);
  } catch (const std::exception& e) {
    throw std::runtime_error("The preferences could not be saved to " + Utf8FromPath(File) + ": " + e.what());
  }
  // Reached only when the file was written; after a failure the next Save tries again.
  Changed = false;
}

}  // namespace kestrova
