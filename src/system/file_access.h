#pragma once
// Opening files by path the same way on every system: wide names on Windows, and an exclusive
// create that really is exclusive (the MinGW C runtime ignores fopen's "x").

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// std::fopen for a path; null with errno set when it cannot be opened.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

struct TNewFile {
  enum class TResult { Created, NameTaken };
  TResult Result = TResult::NameTaken;
  std::FILE* Stream = nullptr;  // open for binary writing when Created; the caller closes it
  std::filesystem::path Path;   // the file's name when Created
};

// Creates path as a new, empty file in one step: NameTaken when anything (a file, a folder, a
// link, dangling or not) already has that name, so an existing file is never opened. ownerOnly:
// readable and writable by the user alone (Linux 0600; Windows files in the user's folders are
// the user's already). Throws std::runtime_error with the system's reason when the file cannot be
// created for another reason.
TNewFile CreateNewFile(const std::filesystem::path& path, bool ownerOnly = false);

// A new file named stem + "." + 12 random hex digits + ".tmp", for content that is written first
// and given its real name when complete (same folder, so a rename is one step). Always Created;
// throws std::runtime_error with the reason when none can be made.
TNewFile CreateTemporaryFile(const std::filesystem::path& stem, bool ownerOnly);

// The whole file, or nothing when nothing has that name; a file that cannot be opened or read
// throws std::runtime_error ("cannot be opened", "cannot be read").
std::optional<std::string> ReadFileText(const std::filesystem::path& path);

// Pushes what was written to stream through the system's caches onto the disk (fflush, then
// fsync or FlushFileBuffers); the stream stays open. Throws std::runtime_error with the system's
// reason.
void FlushToDisk(std::FILE* stream);

// Gives from the name to, replacing what had it, in one step, and returns once the new name is on
// the disk too (the folder is synced on POSIX, a write-through move on Windows). Throws
// std::runtime_error with the system's reason.
void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes text to path through a new file beside it that is flushed to the disk and then replaces
// path in one step, so neither a failed write nor a power cut leaves a broken or half-written
// file. ownerOnly: see CreateNewFile; otherwise the new file keeps the permissions of the old one.
// Throws std::runtime_error with the reason.
void ReplaceFileContent(const std::filesystem::path& path, std::string_view text, bool ownerOnly);

}  // namespace kestrova
