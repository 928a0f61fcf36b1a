#pragma once
// Saving a file under a name that no other file has: shot.jpg, shot (1).jpg, shot (2).jpg ...

#include <cstdio>
#include <filesystem>
#include <string>

namespace kestrova {

// The numbered form of path: "%s (%d)%s" from the path without its extension, the number and the
// extension with its dot. NumberedFileName("/m/shot.jpg", 2) is "/m/shot (2).jpg".
std::filesystem::path NumberedFileName(const std::filesystem::path& path, unsigned number);

// A new, empty file at path or at the first free numbered form of it. Finding the name and
// creating the file are one step (exclusive create), so two uploads of the same name at the same
// moment get different files, and an existing file is never opened. Numbering goes on past 100.
// The returned stream is open for binary writing; the caller closes it.
struct TUniqueFile {
  std::filesystem::path Path;
  std::FILE* Stream = nullptr;
  unsigned Number = 0;  // 0: path itself; n: its numbered form n
};

// Throws std::runtime_error when the file cannot be created for another reason than an existing
// name (missing folder, no permission, a name the file system refuses). firstNumber: where the
// search starts (0: the name itself), so that many files of one name cost one try each.
TUniqueFile CreateUniqueFile(const std::filesystem::path& path, unsigned firstNumber = 0);

// Gives the complete file at temporary (beside path) the name path or its first free numbered form
// from firstNumber on, as CreateUniqueFile picks it: the name is taken by an exclusive create and
// then replaced by temporary in one step, so a file that appears meanwhile is never written over.
// temporary is gone afterwards; when no name can be had it is removed and std::runtime_error
// thrown.
TUniqueFile MoveToUniqueName(const std::filesystem::path& temporary, const std::filesystem::path& path,
                             unsigned firstNumber = 0);

}  // namespace kestrova
