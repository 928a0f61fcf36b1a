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

  // Applies the file to model; false when there is none. A file that cannot be read or applied
  // whole is moved aside ("... broken YYYYMMDD-HHMMSS.xml"), so that what it held is kept for the
  // user and never overwritten by the defaults; then std::runtime_error tells the user so (what
  // was applied before an error stays applied).
  bool Load(TSettingsModel& model);

  // Writes model when it differs from what the file holds as far as this object knows; atomic
  // (a new file replaces the old in one step). Throws std::runtime_error with the reason.
  void Keep(const TSettingsModel& model);

 private:
  std::filesystem::path Path;
  std::string Subject;
  std::string Written;  // the text last read or written
  bool Frozen = false;  // a broken file that could not be moved aside stays untouched
  // What the user is told about a file that could not be read for reason, once it is moved aside
  // (or could not be).
  std::string MoveAside(const std::string& reason);
};

}  // namespace kestrova
