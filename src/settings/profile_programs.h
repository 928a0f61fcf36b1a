#pragma once
// The programs that select a profile while they are in front, and their place in the settings
// file: <Programs><Program exe="game.exe"/><Program class="supertuxkart"/></Programs> under
// Setting, after the controllers. A file without Programs is a file of earlier versions.

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_document.h"

namespace kestrova {

struct TProfileProgram {
  std::string Exe;          // the program's file name ("game.exe"); empty: any
  std::string WindowClass;  // the class of its window ("supertuxkart"); empty: any
  bool operator==(const TProfileProgram&) const = default;
};

// Longest texts kept; Windows limits a window class to 256 characters, a file name to 255.
inline constexpr size_t MaxProgramExeLength = 255;
inline constexpr size_t MaxProgramClassLength = 256;

// Why the text cannot be kept as a program's file name or window class ("it is empty"); empty
// when it can.
std::string ProgramExeProblem(std::string_view exe);
std::string ProgramClassProblem(std::string_view windowClass);
// Why the program cannot be kept, as a sentence for the user; empty when it can. It names a file
// name, a window class or both.
std::string ProfileProgramProblem(const TProfileProgram& program);

// Whether the program in front is this one: the file name compared without letter case (a
// folder before it is ignored), the window class exactly; what the entry leaves empty matches
// anything.
bool ProfileProgramMatches(const TProfileProgram& program, std::string_view exe, std::string_view windowClass);

// The Program elements of the first Programs element, in document order. Every value is checked;
// one that cannot be kept throws TSettingsConversionError whose message names the file and line.
std::vector<TProfileProgram> ReadSettingsPrograms(const TSettingsDocument& document);
// Appends Programs with one Program per entry (exe, then class, each only when set); nothing at
// all for an empty list, so such a file is the file of earlier versions.
void WriteSettingsPrograms(const std::vector<TProfileProgram>& programs, const TXMLKestrovaType& setting);

}  // namespace kestrova
