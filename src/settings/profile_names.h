#pragma once
// Profile names come from the user and become file names ("NAME.xml") on Windows and Linux alike,
// so a name is taken only when it is a plain file name on both systems and cannot point anywhere
// else. Names are compared without letter case, as Windows file systems compare them.

#include <string>
#include <string_view>

namespace kestrova {

// In characters (code points), not bytes.
inline constexpr size_t MaxProfileNameLength = 64;

// Why the name cannot be a profile's name, as a sentence for the user; empty when it can.
std::string ProfileNameProblem(std::string_view name);

// The name with its letters in one case: equal for names Windows takes as the same file name.
// Covers ASCII, Latin-1, Latin Extended-A and Additional, Greek, Cyrillic, Armenian and the
// full-width Latin letters; for the rest the file system's own answer still holds (a new file is
// never written over one that exists). Text that is not UTF-8 is compared as it is.
std::string FoldProfileName(std::string_view name);

bool SameProfileName(std::string_view a, std::string_view b);

// A profile name made from any text (an imported file's name): characters a name cannot hold
// become "_", blanks and dots at the ends go, a device name gets "_" after it, and it is cut to
// leave room for room more characters. "Imported" when nothing is left.
std::string ProfileNameFrom(std::string_view text, size_t room = 0);

// Whether a file name's stem is one TCurrentSettings gives a file it moved aside
// ("NAME broken YYYYMMDD-HHMMSS"): such files sit beside the profiles but are none.
bool IsMovedAsideName(std::string_view stem);

}  // namespace kestrova
