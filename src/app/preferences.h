#pragma once
// The user's preferences: what the program starts with when the command line does not say
// otherwise (the last settings file, client type, port, media folder, mouse speed, dead zone,
// pointer options, switching profiles by the program in front, the last active profile) and the
// window's start-up behaviour. One file per user, shared by the window and the headless runner:
// UserConfigFolder()/Kestrova.conf.
//
// The file is plain "key=value" lines under a [General] heading; the keys are the command-line
// options' names and the values their arguments, so both are read by the same code. Lines the
// program does not know (a later version's) are kept as they are. A file that cannot be read or
// holds a value that does not read is reported, the defaults are used and it is never written in
// that run, so it is never replaced by less than it held.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/program_options.h"

namespace kestrova {

std::filesystem::path DefaultPreferencesFile();

class TPreferences {
 public:
  // The keys the window writes besides the options' own.
  static constexpr const char* StartServer = "start-server";
  static constexpr const char* StartMinimised = "start-minimised";
  static constexpr const char* CloseToTray = "close-to-tray";
  // The profile that was active when the program last ran; a start without --profile takes it.
  static constexpr const char* LastProfile = "last-profile";

  explicit TPreferences(std::filesystem::path file) : File(std::move(file)) {}

  // Reads the file (a missing one is empty). A broken or unreadable file throws
  // std::runtime_error with the message for the user; then every preference reads as unset and
  // Save writes nothing.
  void Load();

  // The options the preferences set, on top of base: the values a command line then overrides.
  // A remembered port that is the client type's default leaves the port unset (not asked for).
  // A value that does not read throws std::runtime_error with the message for the user, base
  // unchanged (the file is then treated as broken). Returns a note for the user when a remembered
  // media folder is gone (it is skipped, the rest applies), else nothing.
  std::string ApplyTo(TProgramOptions& base);

  std::optional<std::string> Get(const std::string& key) const;
  bool Flag(const std::string& key) const { return Get(key).value_or("") == "true"; }
  // Changes or adds a preference; Save writes it.
  void Set(const std::string& key, const std::string& value);
  void SetFlag(const std::string& key, bool on) { Set(key, on ? "true" : "false"); }

  // Writes the file (atomically) when something changed; throws std::runtime_error with the
  // message for the user. Does nothing for a file that could not be read.
  void Save();

  bool Writable() const { return !Broken; }
  const std::filesystem::path& Path() const { return File; }

 private:
  struct TLine {
    std::string Text;   // the whole line as found (or as it will be written)
    std::string Key;    // empty for a heading, comment or blank line
    std::string Value;
  };

  std::filesystem::path File;
  std::vector<TLine> Lines;
  bool Broken = false;
  bool Changed = false;
};

}  // namespace kestrova
