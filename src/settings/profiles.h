#pragma once
// Named profiles: settings files ("NAME.xml", the settings file format: assignments, regions,
// motion, and the programs that select the profile) in one folder, UserConfigFolder()/"profiles".
// "Default" always exists and cannot be renamed or deleted. The active profile is kept the way
// TCurrentSettings keeps the current settings: written shortly after each change, atomically, a
// broken file moved aside and never overwritten. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/current_settings.h"
#include "settings/profile_programs.h"
#include "settings/settings_store.h"
#include "settings/settings_values.h"

namespace kestrova {

// What the user asked for cannot be done; the message says why and can be shown as it is
// ("A profile named "Game" already exists.").
class TProfileError : public TSettingsError {
 public:
  using TSettingsError::TSettingsError;
};

// UserConfigFolder()/"profiles"; empty when the system names no config folder.
std::filesystem::path DefaultProfilesFolder();

// What opening a profile gave.
struct TProfileOpen {
  bool Loaded = false;  // its file was there and was applied
  // What the user should hear though the profile is open: its file could not be read and was set
  // aside (and where), so it starts from the start-up assignments. Empty when all went well.
  std::string Note;
};

class TProfiles {
 public:
  static constexpr const char* DefaultName = "Default";

  struct TProfile {
    std::string Name;  // as shown: the file's name without ".xml"
    std::filesystem::path File;
    std::vector<TProfileProgram> Programs;
  };

  // currentSettings: the file that held the settings before there were profiles (read once, to
  // become Default's content, and left in place for older versions).
  TProfiles(std::filesystem::path folder, std::filesystem::path currentSettings);

  // Makes the folder and reads it. While it holds no profile yet, the current settings become
  // Default (a copy); otherwise Default is made with the start-up assignments when missing.
  // Throws TProfileError when the folder or Default cannot be made.
  void Open();
  // Reads the folder again (files added or removed by hand). Files whose names are no profile
  // names, or that differ from another only in letter case, are passed over.
  void Refresh();

  const std::filesystem::path& Folder() const { return ProfilesFolder; }
  // Sorted by name, letter case aside.
  const std::vector<TProfile>& List() const { return Profiles; }
  std::vector<std::string> Names() const;
  // The profile of that name in any letter case, or null.
  const TProfile* Find(std::string_view name) const;
  std::string DefaultProfile() const;

  // Each returns the new profile's name and throws TProfileError with the reason.
  // A profile with the start-up assignments, as a fresh start has them.
  std::string Create(std::string_view name);
  // A copy of what the file holds: Keep the active profile first for its latest changes.
  std::string Duplicate(std::string_view from, std::string_view to);
  // Also to the same name in another letter case. The active profile stays active.
  std::string Rename(std::string_view from, std::string_view to);
  // A settings file that loads through the settings reader (else its error, with file and line),
  // copied as it is and named after the file, with " 2", " 3"... when that name is taken.
  std::string Import(const std::filesystem::path& file);
  // Deleting the active profile makes Default active and loads it into model: how that went.
  std::optional<TProfileOpen> Delete(std::string_view name, TSettingsModel& model);
  // A copy of the file as written (Keep the active profile first). Throws TProfileError.
  void Export(std::string_view name, const std::filesystem::path& target) const;

  // Empty until a profile is activated.
  const std::string& Active() const { return ActiveName; }
  // Keeps the active profile's changes (throws TProfileError, leaving it active, when they cannot
  // be written), then gives model the start-up assignments and applies the profile's file, as a
  // start with that file does.
  TProfileOpen Activate(std::string_view name, TSettingsModel& model);
  // Writes the active profile when model (or its programs) changed since it was read or written;
  // throws TProfileError when that fails. The profiles' programs are their own: model's are not
  // used. Nothing while the active profile is only read.
  void Keep(const TSettingsModel& model);
  // Off: the active profile is read and never written, also not by Activate (a run that changes
  // nothing of it, as the headless runner); the other calls still write.
  bool KeepsActive = true;

  std::vector<TProfileProgram> Programs(std::string_view name) const;
  // The programs that select the profile, each checked (TProfileError). The active profile's are
  // written at the next Keep, another's file is changed at once.
  void SetPrograms(std::string_view name, std::vector<TProfileProgram> programs);
  // The profile that names the program in front (exe: its file name; windowClass: its window's
  // class): the first in list order, else Default.
  std::string ProfileFor(std::string_view exe, std::string_view windowClass) const;

 private:
  std::filesystem::path ProfilesFolder;
  std::filesystem::path CurrentSettingsFile;
  std::vector<TProfile> Profiles;
  std::string ActiveName;
  std::optional<TCurrentSettings> Current;
  std::vector<TProfileProgram> ActivePrograms;

  TProfile* FindEntry(std::string_view name);
  const TProfile& Existing(std::string_view name) const;
  std::filesystem::path FileFor(std::string_view name) const;
  // Throws unless name can be a new profile's name (ignoring the profile except, for a rename).
  void CheckFree(std::string_view name, const TProfile* except = nullptr) const;
  void WriteNew(std::string_view name, std::string_view text) const;
  std::string TextOf(const TProfile& profile) const;
};

}  // namespace kestrova
