#pragma once
// The user's current settings: what the window was set to (assignments, regions, motion), kept in
// one file of the user's config folder, written shortly after each change and when the window
// closes, and read at the next start by the window and, without --settings, by the headless
// runner. Nothing set in the window is lost when it closes, crashes or the PC goes off.
// Settings files that the user saves and loads stay for sharing.

#include <filesystem>
#include <string>

#include "settings/settings_store.h"

namespace kestrova {

// UserConfigFolder()/"Current settings.xml".
std::filesystem::path DefaultCurrentSettingsFile();

// Also keeps each profile's file (settings/profiles.h); subject names the file in messages
// ("The settings of the profile "Game" in "..."), by default "The current settings "..."".
class TCurrentSettings {
 public:
  explicit TCurrentSettings(std::filesystem::path file, std::string subject = {});

  const std::filesystem::path& File() const { return Path; }
  bool Exists() const;
  // The file was renamed by the caller: what it holds, and what this object knows of it, stay.
  void Moved(std::filesystem::path file, std::string subject = {});

  struct TLoad {
    bool Found = false;   // there was a file (applied, or moved aside)
    bool Loaded = false;  // the file was there and was applied
    // What the user should hear: a file that could not be read and was moved aside (and where),
    // or one that was applied only in part. Empty when all went well or there was no file.
    std::string Problem;
  };
  // Applies the file to model. A file that cannot be read or applied whole is moved aside
  // ("... broken YYYYMMDD-HHMMSS.xml"), so that what it held is kept for the user and never
  // overwritten by the defaults.
  TLoad Load(TSettingsModel& model);

  // Writes model when it differs from what the file holds as far as this object knows; atomic
  // (a new file replaces the old in one step). Returns the reason when the write failed, else "".
  std::string Keep(const TSettingsModel& model);

 private:
  std::filesystem::path Path;
  std::string Subject;
  std::string Written;  // the text last read or written
  bool Frozen = false;  // a broken file that could not be moved aside stays untouched
  std::string MoveAside(const std::string& why);
};

}  // namespace kestrova
