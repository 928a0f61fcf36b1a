/*
 * Keeps one settings file in step with a settings model. Load applies the file and remembers its
 * text in Written; Keep builds the model's text and writes it only when it differs from Written. A
 * file that Load cannot use goes to MoveAside, and if a file is still at the path afterwards,
 * Frozen turns every later Keep into a no-op.
 */
#include "settings/current_settings.h"

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "system/file_access.h"
#include "system/local_time.h"
#include "system/user_folders.h"
#include "system/utf8_path.h"

namespace kestrova {

std::filesystem::path DefaultCurrentSettingsFile() { return UserConfigFolder() / "Current settings.xml"; }

TCurrentSettings::TCurrentSettings(std::filesystem::path file, std::string subject)
    : Path(std::move(file)), Subject(std::move(subject)) {}

void TCurrentSettings::Moved(std::filesystem::path file, std::string subject) {
  Path = std::move(file);
  Subject = std::move(subject);
}

bool TCurrentSettings::Exists() const {
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as having no file.
  return std::filesystem::exists(Path, ec);
}

std::string TCurrentSettings::MoveAside(const std::string& reason) {
  const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // IsMovedAsideName recognises this exact pattern, so the marker and the stamp format must change
  // in both places together.
  const std::filesystem::path aside =
      Path.parent_path() / PathFromUtf8(Utf8FromPath(Path.stem()) + " broken " + stamp + Utf8FromPath(Path.extension()));
  const std::string subject = Subject.empty() ? "The current settings \"" + Utf8FromPath(Path) + "\"" : Subject;
  try {
    RenameDurably(Path, aside);
  } catch (const std::exception& e) {
    return subject + " could not be read (" + reason + ") and could not be moved aside (" + e.what() +
           "); they are left as they are and not written this run.";
  }
  return subject + " could not be read (" + reason + "); they were moved to \"" + Utf8FromPath(aside) +
         "\" and the start-up assignments are used.";
}

bool TCurrentSettings::Load(TSettingsModel& model) {
  if (!Exists()) return false;
  std::string problem;
  try {
    TSettingsDocument document = LoadSettingsDocument(Utf8FromPath(Path));
    // Taken before applying: reading adds the containers a file leaves out (an empty Screen).
    std::string text = document.ToText();
    if (ApplySettingsDocument(model, document).Applied)
      Written = std::move(text);
    else
      problem = MoveAside("it is for another system");
  } catch (const std::exception& e) {
    problem = MoveAside(e.what());
  }
  // MoveAside returns a message whether or not the rename worked, so an empty problem can only
  // mean that the file was applied.
  if (problem.empty()) return true;
  // A file that could not be moved aside is not replaced by what this run holds.
  Frozen = Exists();
  throw std::runtime_error(problem);
}

void TCurrentSettings::Keep(const TSettingsModel& model) {
  if (Frozen) return;
  std::string text = BuildSettingsDocument(model).ToText();
  if (text == Written) return;
  std::error_code ec;
  std::filesystem::create_directories(Path.parent_path(), ec);
  ReplaceFileContent(Path, text, false);
  // Set only after the write has returned: if it throws, Written keeps the old text and the next
  // Keep tries again.
  Written = std::move(text);
}

}  // namespace kestrova
