#pragma once
// Opening files by path the same way on every system: wide names on Windows, and an exclusive
// create that really is exclusive (the MinGW C runtime ignores fopen's "x").

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova {

// std::fopen for a path; null with errno set when it cannot be opened.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

struct TNewFile {
  enum class TResult { Created, NameTaken, Failed };
  TResult Result = TResult::Failed;
  std::FILE* Stream = nullptr;  // open for binary writing when Created; the caller closes it
  std::string Error;            // the system's reason when Failed
  std::filesystem::path Path;   // the file's name when Created
};

// Creates path as a new, empty file in one step: NameTaken when anything (a file, a folder, a
// link, dangling or not) already has that name, so an existing file is never opened. ownerOnly:
// readable and writable by the user alone (Linux 0600; Windows files in the user's folders are
// the user's already).
TNewFile CreateNewFile(const std::filesystem::path& path, bool ownerOnly = false);

// A new file named stem + "." + 12 random hex digits + ".tmp", for content that is written first
// and given its real name when complete (same folder, so a rename is one step). Created or Failed.
TNewFile CreateTemporaryFile(const std::filesystem::path& stem, bool ownerOnly);

// The whole file. missing is set, and nothing thrown, when nothing has that name; a file that
// cannot be opened or read throws std::runtime_error ("cannot be opened", "cannot be read").
std::string ReadFileText(const std::filesystem::path& path, bool& missing);

// Pushes what was written to stream through the system's caches onto the disk (fflush, then
// fsync or FlushFileBuffers); the stream stays open. The system's reason on failure, else empty.
std::string FlushToDisk(std::FILE* stream);

// Gives from the name to, replacing what had it, in one step, and returns once the new name is on
// the disk too (the folder is synced on POSIX, a write-through move on Windows). The system's
// reason on failure, else empty.
std::string RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes text to path through a new file beside it that is flushed to the disk and then replaces
// path in one step, so neither a failed write nor a power cut leaves a broken or half-written
// file. ownerOnly: see CreateNewFile; otherwise the new file keeps the permissions of the old one.
// Throws std::runtime_error with the reason.
void ReplaceFileContent(const std::filesystem::path& path, std::string_view text, bool ownerOnly);

}  // namespace kestrova
