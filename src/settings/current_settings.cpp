#include "settings/current_settings.h"

#include <chrono>
#include <ctime>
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
  return std::filesystem::exists(Path, ec);
}

std::string TCurrentSettings::MoveAside(const std::string& why) {
  const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::filesystem::path aside =
      Path.parent_path() / PathFromUtf8(Utf8FromPath(Path.stem()) + " broken " + stamp + Utf8FromPath(Path.extension()));
  const std::string renamed = RenameDurably(Path, aside);
  const std::string subject = Subject.empty() ? "The current settings \"" + Utf8FromPath(Path) + "\"" : Subject;
  if (!renamed.empty())
    return subject + " could not be read (" + why + ") and could not be moved aside (" + renamed +
           "); they are left as they are and not written this run.";
  return subject + " could not be read (" + why + "); they were moved to \"" + Utf8FromPath(aside) +
         "\" and the start-up assignments are used.";
}

TCurrentSettings::TLoad TCurrentSettings::Load(TSettingsModel& model) {
  TLoad result;
  if (!Exists()) return result;
  result.Found = true;
  try {
    TSettingsDocument document = LoadSettingsDocument(Utf8FromPath(Path));
    // Taken before applying: reading adds the containers a file leaves out (an empty Screen).
    std::string text = document.ToText();
    TSettingsLoadResult applied = ApplySettingsDocument(model, document);
    result.Loaded = applied.Applied;
    if (applied.Applied)
      Written = std::move(text);
    else
      result.Problem = MoveAside("it is for another system");
  } catch (const std::exception& e) {
    result.Problem = MoveAside(e.what());
  }
  // A file that could not be moved aside is not replaced by what this run holds.
  Frozen = !result.Problem.empty() && Exists();
  return result;
}

std::string TCurrentSettings::Keep(const TSettingsModel& model) {
  if (Frozen) return {};
  std::string text;
  try {
    text = BuildSettingsDocument(model).ToText();
    if (text == Written) return {};
    std::error_code ec;
    std::filesystem::create_directories(Path.parent_path(), ec);
    ReplaceFileContent(Path, text, false);
  } catch (const std::exception& e) {
    return e.what();
  }
  Written = std::move(text);
  return {};
}

}  // namespace kestrova
