/*
 * Checks, matches, reads and writes the programs that select a profile, each given by an exe file
 * name, a window class or both. An empty field means that this part is not asked for, in matching
 * as in writing. ProgramExeProblem and ProgramClassProblem return an empty text for a usable value
 * and otherwise a fragment such as "it is empty", which their callers here build into a full
 * message.
 */
#include "settings/profile_programs.h"

#include "settings/profile_names.h"
#include "text/utf8.h"

namespace kestrova {
namespace {

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so C3 A9 counts as one
// character. The result is meaningful only for valid UTF-8, which TextProblem checks first.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string TextProblem(std::string_view text, size_t longest) {
  if (text.empty()) return "it is empty";
  if (!IsValidUtf8(text)) return "it holds bytes that are not UTF-8 text";
  if (HasControlCharacter(text)) return "it holds control characters";
  if (CharacterCount(text) > longest) return "it is longer than " + std::to_string(longest) + " characters";
  return {};
}

// A value as a message shows it: control characters and bytes that are not UTF-8 made visible.
std::string Shown(std::string_view text) {
  std::string shown = DecodeUtf8Lossy(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

std::string_view FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  // Both kinds of slash count, so "C:\Games\game.exe" gives "game.exe"; a path that ends in a
  // slash gives an empty name.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ProgramExeProblem(std::string_view exe) {
  std::string problem = TextProblem(exe, MaxProgramExeLength);
  if (problem.empty() && exe.find_first_of("/\\") != std::string_view::npos)
    problem = "it names a folder too; give the file name alone, such as game.exe";
  return problem;
}

std::string ProgramClassProblem(std::string_view windowClass) { return TextProblem(windowClass, MaxProgramClassLength); }

std::string ProfileProgramProblem(const TProfileProgram& program) {
  if (program.Exe.empty() && program.WindowClass.empty())
    return "A program that selects a profile needs a file name, a window class or both.";
  if (!program.Exe.empty()) {
    if (std::string problem = ProgramExeProblem(program.Exe); !problem.empty())
      return "'" + Shown(program.Exe) + "' cannot be a program's file name: " + problem + ".";
  }
  if (!program.WindowClass.empty()) {
    if (std::string problem = ProgramClassProblem(program.WindowClass); !problem.empty())
      return "'" + Shown(program.WindowClass) + "' cannot be a window class: " + problem + ".";
  }
  return {};
}

bool ProfileProgramMatches(const TProfileProgram& program, std::string_view exe, std::string_view windowClass) {
  // Without this line an entry with both fields empty would pass both tests below and match every
  // window.
  if (program.Exe.empty() && program.WindowClass.empty()) return false;
  // The file name is compared without letter case and without its folder, so "Game.exe" fits
  // "C:\Games\GAME.EXE". The window class below must match exactly, case included, and when both
  // fields are set both must fit.
  if (!program.Exe.empty() && FoldProfileName(program.Exe) != FoldProfileName(FileNameOf(exe))) return false;
  return program.WindowClass.empty() || program.WindowClass == windowClass;
}

std::vector<TProfileProgram> ReadSettingsPrograms(const TSettingsDocument& document) {
  std::vector<TProfileProgram> programs;
  const TXMLKestrovaType setting = document.Setting();
  if (!setting.HasPrograms()) return programs;
  for (TXMLProgramType element : setting.Programs()) {
    // Throws at the first bad element, so the caller gets either the whole list or none of it.
    auto fail = [&](const std::string& what) {
      throw TSettingsConversionError(document.Where(element) + "Settings file: " + what);
    };
    auto check = [&](const char* attribute, const std::string& value, const std::string& problem, const char* kind) {
      if (!problem.empty())
        fail("'" + Shown(value) + "' is not " + kind + ": " + problem + " (attribute \"" + attribute + "\" of " +
             element.Describe() + ").");
    };
    // Leaving out one of the two attributes is fine, but one that is present and empty is refused
    // by the checks below.
    if (!element.HasExe() && !element.HasClass())
      fail(element.Describe() + " names no program; it needs an \"exe\" or a \"class\" attribute.");
    TProfileProgram program;
    if (element.HasExe()) {
      program.Exe = element.Exe();
      check("exe", program.Exe, ProgramExeProblem(program.Exe), "a program's file name");
    }
    if (element.HasClass()) {
      program.WindowClass = element.Class();
      check("class", program.WindowClass, ProgramClassProblem(program.WindowClass), "a window class");
    }
    programs.push_back(std::move(program));
  }
  return programs;
}

void WriteSettingsPrograms(const std::vector<TProfileProgram>& programs, const TXMLKestrovaType& setting) {
  // Returns before setting is touched, so an empty list adds nothing to the document.
  if (programs.empty()) return;
  const TXMLProgramsType list = setting.Programs();
  for (const TProfileProgram& program : programs) {
    const TXMLProgramType element = list.Add();
    // An empty field gets no attribute, because ReadSettingsPrograms would refuse an empty one
    // when the file is next read.
    if (!program.Exe.empty()) element.SetExe(program.Exe);
    if (!program.WindowClass.empty()) element.SetClass(program.WindowClass);
  }
}

}  // namespace kestrova
