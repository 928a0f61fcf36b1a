/*
 * Keeps a folder of settings files as named profiles and moves one of them at a time in and out of
 * the live settings model. Refresh is the centre: it scans the folder into the Profiles list, and
 * the calls that add, rename or remove a file end by running it, which ends the life of pointers
 * and references into the old list. The active profile also lives in ActiveName, Current and
 * ActivePrograms, and these count before its file, since they may hold changes not yet written.
 * Activate first writes the old profile through Keep, then resets the model and loads the new file
 * over it. Open has to come first, because lookups only see what Refresh has listed.
 */
#include "settings/profiles.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "controllers/controller_set.h"
#include "mapping/control_bindings.h"
#include "mapping/gamepad_motion.h"
#include "mapping/screen_regions.h"
#include "mapping/startup_bindings.h"
#include "settings/profile_names.h"
#include "system/file_access.h"
#include "system/user_folders.h"
#include "system/utf8_path.h"
#include "text/ascii_case.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Being noreturn lets functions that give a value, such as TextOf, end in a catch block that calls
// this.
[[noreturn]] void Fail(const std::string& message) { throw TProfileError(message); }

std::string NoSuchProfile(std::string_view name) { return "There is no profile named " + Quoted(name) + "."; }

// A settings model of its own as a fresh start has it: the start-up assignments, no regions,
// motion off, no programs.
struct TStartUpModel {
  // Regions is built from Bindings, so Bindings must stay declared before it: members are
  // constructed in the order of declaration. The model handed out by Model points at Motion and
  // Programs in here, so it must not outlive this object.
  TControllerSet Controllers;
  TControlBindings Bindings;
  TScreenRegions Regions{Bindings};
  TGamePadMotion Motion;
  std::vector<TProfileProgram> Programs;
  TStartUpModel() { BindStartUpControls(Bindings, Controllers); }
  TSettingsModel Model() { return {Controllers, Bindings, Regions, &Motion, &Programs}; }
};

// What a fresh start writes.
std::string StartUpText() {
  TStartUpModel fresh;
  return BuildSettingsDocument(fresh.Model()).ToText();
}

// Works on the live model in place, so that nothing of the profile before stays behind where the
// next file sets nothing. Programs are not touched here; Activate clears its own list. Motion is
// optional in a model, hence the null test.
void ResetToStartUp(TSettingsModel& model) {
  for (TGameControl* control : MappedControls(model.Controllers)) {
    model.Bindings.SetAssignment(control, StartUpCode(model.Controllers, control));
    model.Bindings.ClearLayersAndTurbo(control);
  }
  model.Regions.RemoveAll();
  if (model.Motion) model.Motion->Configure(TMotionSettings{});
}

std::string Subject(std::string_view name, const fs::path& file) {
  return "The settings of the profile " + Quoted(name) + " in " + Quoted(Utf8FromPath(file));
}

// A settings file's bytes; nothing when nothing has that name.
std::optional<std::string> ReadSettingsBytes(const fs::path& file) {
  try {
    std::optional<std::string> text = ReadFileText(file);
    // Thrown inside the try on purpose: the handler below passes it on unchanged, as a file with a
    // size is no folder. The reasons are fragments, because the callers put them in brackets after
    // their own sentence.
    if (text && text->size() > MaxSettingsFileSize)
      throw std::runtime_error("it is larger than " + std::to_string(MaxSettingsFileSize / (1024 * 1024)) + " MB");
    return text;
  } catch (const std::runtime_error& e) {
    // Reading a folder fails with whatever the system says about it, so the plainer reason is
    // given instead. Every other failure goes on as it came.
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw std::runtime_error("it is a folder");
    throw;
  }
}

struct TFound {
  std::string Name;
  fs::path File;
};

// The profile files of the folder, one per name (letter case aside), in no particular order.
std::vector<TFound> ScanFolder(const fs::path& folder) {
  std::vector<TFound> found;
  std::error_code ec;
  // The error_code forms do not throw: a folder that is missing or cannot be listed ends the loop,
  // and what was found so far is the result. Open counts on this, since on a first run there is no
  // folder yet.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const fs::path& path = it->path();
    if (!EqualsIgnoringCase(Utf8FromPath(path.extension()), ".xml")) continue;
    const std::string name = Utf8FromPath(path.stem());
    if (name.empty() || !ProfileNameProblem(name).empty()) continue;
    // The path is kept as found and not built again from the name: "Game.XML" is listed as "Game",
    // but FileFor("Game") would give "Game.xml", which can be another file.
    found.push_back({name, path});
  }
  // Where a file system tells letter case apart, the first name in byte order wins.
  std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) { return a.Name < b.Name; });
  std::vector<TFound> unique;
  // Because of the sort, the first of several names that differ only in letter case is kept: of
  // "GAME.xml" and "Game.xml" it is "GAME", as 'A' comes before 'a' in byte order.
  for (TFound& entry : found) {
    const bool taken = std::any_of(unique.begin(), unique.end(),
                                   [&](const TFound& other) { return SameProfileName(other.Name, entry.Name); });
    if (!taken) unique.push_back(std::move(entry));
  }
  return unique;
}

// The name the folder lists for the file, in the letter case it has there.
fs::path NameOnDisk(const fs::path& file) {
  // Asks the file system which entry is the same file instead of comparing names, because the
  // spelling is just what the caller wants to learn. An empty path comes back when no entry
  // matches or the folder cannot be listed.
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code same;
    if (fs::equivalent(it->path(), file, same)) return it->path().filename();
  }
  return {};
}

// The programs a profile file names; a file that does not read names none (it is dealt with when
// the profile is opened).
std::vector<TProfileProgram> ProgramsOf(const fs::path& file) {
  // One Program element that cannot be kept makes the whole file count as naming none, as the
  // reader throws instead of returning the good ones.
  try {
    return ReadSettingsPrograms(LoadSettingsDocument(Utf8FromPath(file)));
  } catch (const TSettingsError&) {
    return {};
  }
}

}  // namespace

fs::path DefaultProfilesFolder() {
  // An empty config folder must stay empty: joined with "profiles" it would become a path relative
  // to the working folder. Open refuses the empty path.
  const fs::path config = UserConfigFolder();
  return config.empty() ? fs::path() : config / "profiles";
}

TProfiles::TProfiles(fs::path folder, fs::path currentSettings)
    : ProfilesFolder(std::move(folder)), CurrentSettingsFile(std::move(currentSettings)) {}

// --- the folder

void TProfiles::Open() {
  if (ProfilesFolder.empty())
    Fail("The system names no folder for this user's own files, so profiles cannot be kept.");
  std::error_code ec;
  // Until a profile is written the folder counts as new, so a first run that stopped half-way
  // copies the current settings on the next.
  if (ScanFolder(ProfilesFolder).empty() && fs::exists(CurrentSettingsFile, ec)) {
    const fs::path target = FileFor(DefaultName);
    try {
      // Nothing is copied if the file went away since the test above; Refresh then makes Default
      // from the start-up assignments. The folder is made only after the read worked, so a failed
      // read leaves no empty folder behind.
      if (const std::optional<std::string> text = ReadSettingsBytes(CurrentSettingsFile)) {
        fs::create_directories(ProfilesFolder);
        ReplaceFileContent(target, *text, false);
      }
    } catch (const std::exception& e) {
      Fail("The current settings " + Quoted(Utf8FromPath(CurrentSettingsFile)) +
           " could not be copied into the profile " + Quoted(DefaultName) + " (" + e.what() + ").");
    }
  }
  // Needed also when nothing was copied, and no error when the folder is already there.
  fs::create_directories(ProfilesFolder, ec);
  if (ec) Fail("The profiles folder " + Quoted(Utf8FromPath(ProfilesFolder)) + " could not be made (" + ec.message() + ").");
  Refresh();
}

void TProfiles::Refresh() {
  // The new list is built aside and moved into place at the end, so when making Default fails the
  // old list is still whole.
  std::vector<TProfile> profiles;
  for (TFound& found : ScanFolder(ProfilesFolder)) {
    TProfile profile{std::move(found.Name), std::move(found.File), {}};
    // The active profile's programs come from memory, since SetPrograms changes them there and the
    // file only follows at the next Keep. Read from the file, such a change would vanish from the
    // list.
    profile.Programs = SameProfileName(profile.Name, ActiveName) ? ActivePrograms : ProgramsOf(profile.File);
    profiles.push_back(std::move(profile));
  }
  // Looks at the growing list by reference, so the second use below also sees a Default added in
  // between and does not list it twice when it is the active one.
  auto has = [&](std::string_view name) {
    return std::any_of(profiles.begin(), profiles.end(), [&](const TProfile& p) { return SameProfileName(p.Name, name); });
  };
  if (!has(DefaultName)) {
    const fs::path file = FileFor(DefaultName);
    try {
      ReplaceFileContent(file, StartUpText(), false);
    } catch (const std::exception& e) {
      Fail("The profile " + Quoted(DefaultName) + " could not be made in " + Quoted(Utf8FromPath(ProfilesFolder)) +
           " (" + e.what() + ").");
    }
    profiles.push_back({DefaultName, file, {}});
  }
  // The active profile is listed while it is active, even when its file went away (Keep writes
  // it again).
  if (Current && !has(ActiveName)) profiles.push_back({ActiveName, Current->File(), ActivePrograms});
  std::sort(profiles.begin(), profiles.end(), [](const TProfile& a, const TProfile& b) {
    // Sorted by the folded name, with the exact name only to settle ties, so that the order is the
    // same on each run. ProfileFor depends on it, as the first match in this order wins.
    const std::string foldedA = FoldProfileName(a.Name), foldedB = FoldProfileName(b.Name);
    return foldedA != foldedB ? foldedA < foldedB : a.Name < b.Name;
  });
  Profiles = std::move(profiles);
}

std::vector<std::string> TProfiles::Names() const {
  std::vector<std::string> names;
  for (const TProfile& profile : Profiles) names.push_back(profile.Name);
  return names;
}

const TProfiles::TProfile* TProfiles::Find(std::string_view name) const {
  for (const TProfile& profile : Profiles)
    if (SameProfileName(profile.Name, name)) return &profile;
  return nullptr;
}

TProfiles::TProfile* TProfiles::FindEntry(std::string_view name) {
  // Removing const is allowed here because this method is itself not const, so the entries it
  // reaches are not either.
  return const_cast<TProfile*>(static_cast<const TProfiles*>(this)->Find(name));
}

// Gives a reference into Profiles, which is valid until the next Refresh. Callers that need the
// name or file after that copy them first.
const TProfiles::TProfile& TProfiles::Existing(std::string_view name) const {
  const TProfile* profile = Find(name);
  if (!profile) Fail(NoSuchProfile(name));
  return *profile;
}

std::string TProfiles::DefaultProfile() const {
  // Gives the letter case of the file on disk, so "default.xml" is shown as "default". The
  // constant is used only while the list has no such entry, as before Open.
  const TProfile* profile = Find(DefaultName);
  return profile ? profile->Name : DefaultName;
}

// The ending is added to the text, not set as an extension, since a name may hold a dot: "v1.2"
// must become "v1.2.xml" and not "v1.xml".
fs::path TProfiles::FileFor(std::string_view name) const { return ProfilesFolder / PathFromUtf8(std::string(name) + ".xml"); }

void TProfiles::CheckFree(std::string_view name, const TProfile* except) const {
  if (std::string problem = ProfileNameProblem(name); !problem.empty()) Fail(problem);
  // except is compared by address, so it must point into Profiles. It lets Rename give a profile
  // its own name in another letter case.
  const TProfile* other = Find(name);
  if (other && other != except) Fail("A profile named " + Quoted(other->Name) + " already exists.");
  // What the file system takes for the same name (letters this program does not fold, a file
  // made meanwhile) is never written over.
  std::error_code ec;
  const fs::path file = FileFor(name);
  // The status of the link itself is asked for, so a symbolic link that leads nowhere also counts
  // as a taken name.
  if (fs::exists(fs::symlink_status(file, ec)) && !(except && fs::equivalent(file, except->File, ec)))
    Fail("A profile named " + Quoted(name) + " already exists (the file " + Quoted(Utf8FromPath(file)) + ").");
}

void TProfiles::WriteNew(std::string_view name, std::string_view text) const {
  // Does not look whether the file is there, so CheckFree has to run before it. The profile shows
  // up in the list only with the Refresh that follows.
  const fs::path file = FileFor(name);
  try {
    ReplaceFileContent(file, text, false);
  } catch (const std::exception& e) {
    Fail("The profile " + Quoted(name) + " could not be written to " + Quoted(Utf8FromPath(file)) + " (" + e.what() + ").");
  }
}

std::string TProfiles::TextOf(const TProfile& profile) const {
  try {
    // A profile never written since it was made holds the start-up assignments.
    return ReadSettingsBytes(profile.File).value_or(StartUpText());
  } catch (const std::exception& e) {
    Fail("The profile " + Quoted(profile.Name) + " could not be read from " + Quoted(Utf8FromPath(profile.File)) +
         " (" + e.what() + ").");
  }
}

// --- changes

std::string TProfiles::Create(std::string_view name) {
  CheckFree(name);
  WriteNew(name, StartUpText());
  Refresh();
  return std::string(name);
}

std::string TProfiles::Duplicate(std::string_view from, std::string_view to) {
  // The reference holds up to Refresh, since neither CheckFree nor WriteNew changes the list.
  // Copying a profile onto its own name fails in CheckFree.
  const TProfile& source = Existing(from);
  CheckFree(to);
  WriteNew(to, TextOf(source));
  Refresh();
  return std::string(to);
}

std::string TProfiles::Rename(std::string_view from, std::string_view to) {
  const TProfile& source = Existing(from);
  if (SameProfileName(source.Name, DefaultName)) Fail("The profile " + Quoted(source.Name) + " cannot be renamed.");
  CheckFree(to, &source);
  if (source.Name == to) return source.Name;
  // Copied because source refers into the list that Refresh replaces below.
  const std::string oldName = source.Name;
  const fs::path oldFile = source.File, newFile = FileFor(to);
  std::error_code ec;
  // Without a file there is nothing to move on disk. For the active profile the new path is still
  // passed on below, so the next write goes there.
  if (fs::exists(oldFile, ec)) {
    try {
      RenameDurably(oldFile, newFile);
      // A file system that keeps letter case but ignores it may take a new case alone for no
      // change (Wine does); then the file goes by way of another name.
      if (SameProfileName(oldName, to) && NameOnDisk(newFile) != newFile.filename()) {
        // "Game.xml.renaming" has the extension ".renaming", so ScanFolder passes over it if the
        // program stops between the two steps.
        const fs::path between = PathFromUtf8(Utf8FromPath(newFile) + ".renaming");
        RenameDurably(newFile, between);
        RenameDurably(between, newFile);
      }
    } catch (const std::exception& e) {
      Fail("The profile " + Quoted(oldName) + " could not be renamed to " + Quoted(to) + " (" + e.what() + ").");
    }
  }
  // Must come before Refresh, which finds the active profile by ActiveName. Without the new path,
  // later saves would go to the old file and bring the old name back.
  if (SameProfileName(oldName, ActiveName)) {
    ActiveName = std::string(to);
    if (Current) Current->Moved(newFile, Subject(ActiveName, newFile));
  }
  Refresh();
  return std::string(to);
}

std::string TProfiles::Import(const fs::path& file) {
  const std::string fileName = Utf8FromPath(file);
  std::optional<std::string> read;
  try {
    read = ReadSettingsBytes(file);
  } catch (const std::exception& e) {
    Fail("The settings file " + Quoted(fileName) + " could not be read (" + e.what() + ").");
  }
  if (!read) Fail("There is no settings file " + Quoted(fileName) + ".");
  // The same bytes are checked and then written, so a change to the source file in the meantime
  // cannot slip in unchecked.
  const std::string text = std::move(*read);

  // Loaded as a start with that file would load it, so a file that is taken also works.
  TStartUpModel scratch;
  TSettingsModel model = scratch.Model();
  std::optional<TSettingsDocument> document;
  try {
    document.emplace(ParseSettingsText(text, fileName));
    // Applied to the scratch model, so a trial that fails half-way leaves the user's settings
    // alone.
    const TSettingsLoadResult loaded = ApplySettingsDocument(model, *document);
    if (!loaded.Applied) Fail("The settings file " + Quoted(fileName) + " is not imported: " + loaded.Refusal + ".");
  } catch (const TSettingsConversionError& e) {
    // The document is declared outside the try so that it is still there to turn the error's
    // offset into a line. It is set by now, as parsing itself throws the plain TSettingsError.
    Fail(document->Located(e));
  } catch (const TProfileError&) {
    // TProfileError is a TSettingsError too, so this handler must stand before the general one; it
    // lets the refusal from above through as it is.
    throw;
  } catch (const TSettingsError& e) {
    Fail(e.what());
  }

  const std::string stem = Utf8FromPath(file.stem());
  auto taken = [&](const std::string& name) {
    std::error_code ec;
    return Find(name) || fs::exists(fs::symlink_status(FileFor(name), ec));
  };
  std::string name = ProfileNameFrom(stem);
  // With "Game" and "Game 2" taken, a file Game.xml gets "Game 2" at n = 2, which is taken as
  // well, and then "Game 3" at n = 3. The number is put after the stem each time, never after the
  // last try, so no "Game 2 3" comes about.
  for (int n = 2; taken(name); ++n) {
    const std::string suffix = " " + std::to_string(n);
    name = ProfileNameFrom(stem, suffix.size()) + suffix;
  }
  CheckFree(name);
  WriteNew(name, text);
  Refresh();
  return name;
}

std::optional<TProfileOpen> TProfiles::Delete(std::string_view name, TSettingsModel& model) {
  const TProfile& profile = Existing(name);
  if (SameProfileName(profile.Name, DefaultName)) Fail("The profile " + Quoted(profile.Name) + " cannot be deleted.");
  std::error_code ec;
  // A file that is already gone is no error here: remove then just reports that it removed
  // nothing.
  fs::remove(profile.File, ec);
  if (ec) Fail("The profile " + Quoted(profile.Name) + " could not be deleted (" + ec.message() + ").");
  // Has to be settled before ActiveName is cleared and before Refresh makes the reference stale.
  const bool wasActive = SameProfileName(profile.Name, ActiveName);
  if (wasActive) {
    // Nothing of it is kept now.
    Current.reset();
    ActiveName.clear();
    ActivePrograms.clear();
  }
  // Current must be empty by this point. Otherwise Refresh would list the deleted profile again,
  // and Activate would begin with a Keep that can write its file anew.
  Refresh();
  if (!wasActive) return std::nullopt;
  return Activate(DefaultProfile(), model);
}

void TProfiles::Export(std::string_view name, const fs::path& target) const {
  const TProfile& profile = Existing(name);
  const std::string text = TextOf(profile);
  try {
    ReplaceFileContent(target, text, false);
  } catch (const std::exception& e) {
    Fail("The profile " + Quoted(profile.Name) + " could not be exported to " + Quoted(Utf8FromPath(target)) + " (" +
         e.what() + ").");
  }
}

// --- the active profile

TProfileOpen TProfiles::Activate(std::string_view name, TSettingsModel& model) {
  const TProfile& profile = Existing(name);
  const std::string newName = profile.Name;
  const fs::path file = profile.File;
  try {
    // First of all, since it may throw: up to here neither the model nor the active profile has
    // changed, so the user can go on with the old one.
    Keep(model);
  } catch (const TProfileError& e) {
    Fail(std::string(e.what()) + " " + Quoted(newName) + " was not opened, so that nothing is lost.");
  }
  ResetToStartUp(model);
  ActivePrograms.clear();
  Current.emplace(file, Subject(newName, file));
  ActiveName = newName;
  // A copy whose Programs points at this object's own list, so that loading fills ActivePrograms
  // and leaves the caller's list alone. Keep does the same for writing.
  TSettingsModel withPrograms = model;
  withPrograms.Programs = &ActivePrograms;
  TProfileOpen open;
  try {
    open.Loaded = Current->Load(withPrograms);
  } catch (const std::exception& e) {
    // Set aside: the profile starts from the start-up assignments.
    open.Note = e.what();
  }
  // Comes after the load, so the list takes over the programs just read.
  Refresh();
  return open;
}

void TProfiles::Keep(const TSettingsModel& model) {
  if (!Current || !KeepsActive) return;
  TSettingsModel withPrograms = model;
  withPrograms.Programs = &ActivePrograms;
  try {
    Current->Keep(withPrograms);
  } catch (const std::exception& e) {
    Fail("The profile " + Quoted(ActiveName) + " could not be saved (" + e.what() + ").");
  }
}

std::vector<TProfileProgram> TProfiles::Programs(std::string_view name) const { return Existing(name).Programs; }

void TProfiles::SetPrograms(std::string_view name, std::vector<TProfileProgram> programs) {
  // Existing throws for an unknown name, so FindEntry cannot give null here. The whole list is
  // then checked before anything changes, so one bad entry leaves the profile as it was.
  TProfile& profile = *FindEntry(Existing(name).Name);
  for (const TProfileProgram& program : programs)
    if (std::string problem = ProfileProgramProblem(program); !problem.empty()) Fail(problem);
  if (SameProfileName(profile.Name, ActiveName)) {
    ActivePrograms = programs;
    profile.Programs = std::move(programs);
    return;
  }
  // Another profile's file: its Programs element is replaced, the rest stays as it is.
  const std::string text = TextOf(profile);
  try {
    TSettingsDocument document = ParseSettingsText(text, Utf8FromPath(profile.File));
    // All Programs elements go, not just the first. The reader takes the first it finds and an
    // empty list writes none, so a second one left behind would become the profile's programs.
    const TXMLKestrovaType setting = document.Setting();
    while (pugi::xml_node old = setting.XmlNode().child("Programs")) setting.XmlNode().remove_child(old);
    WriteSettingsPrograms(programs, setting);
    ReplaceFileContent(profile.File, document.ToText(), false);
  } catch (const std::exception& e) {
    Fail("The programs of the profile " + Quoted(profile.Name) + " could not be changed (" + e.what() + ").");
  }
  // Only after the write, so a failure leaves the list saying what the file says.
  profile.Programs = std::move(programs);
}

std::string TProfiles::ProfileFor(std::string_view exe, std::string_view windowClass) const {
  // Default takes part at its sorted place like the others, and is also the answer when nothing
  // matches. If "Arcade" and "Game" both name game.exe, "Arcade" is chosen.
  for (const TProfile& profile : Profiles)
    for (const TProfileProgram& program : profile.Programs)
      if (ProfileProgramMatches(program, exe, windowClass)) return profile.Name;
  return DefaultProfile();
}

}  // namespace kestrova
