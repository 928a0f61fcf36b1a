#pragma once
// Opening files by path the same way on every system: wide names on Windows, and an exclusive
// create that really is exclusive (the MinGW C runtime ignores fopen's "x").

#include <cstdio>
#include <filesystem>
#include <string>

namespace kestrova {

// std::fopen for a path; null with errno set when it cannot be opened.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

struct TNewFile {
  enum class TResult { Created, NameTaken, Failed };
  TResult Result = TResult::Failed;
  std::FILE* Stream = nullptr;  // open for binary writing when Created; the caller closes it
  std::string Error;            // the system's reason when Failed
};

// Creates path as a new, empty file in one step: NameTaken when anything (a file, a folder, a
// link, dangling or not) already has that name, so an existing file is never opened.
TNewFile CreateNewFile(const std::filesystem::path& path);

}  // namespace kestrova
