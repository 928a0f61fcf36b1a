#include "system/file_access.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "system/secrets.h"

namespace kestrova {

namespace fs = std::filesystem;

TNewFile CreateTemporaryFile(const fs::path& stem, bool ownerOnly) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    fs::path name = stem;
    name += "." + HexText(SecureRandomBytes(6)) + ".tmp";
    TNewFile file = CreateNewFile(name, ownerOnly);
    if (file.Result == TNewFile::TResult::Created) return file;
  }
  throw std::runtime_error("no free temporary file name");
}

void ReplaceFileContent(const fs::path& path, std::string_view text, bool ownerOnly) {
  // A new file beside the target: same file system, so the rename below replaces it in one step.
  TNewFile file = CreateTemporaryFile(path, ownerOnly);
  const fs::path temporary = file.Path;
  try {
    errno = 0;
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), file.Stream) == text.size();
    std::string reason = written ? "" : (errno ? std::strerror(errno) : "the file could not be written");
    if (reason.empty() && !ownerOnly) {
      // The user's permissions on the old file stay (set before the flush, so they reach the disk too).
      std::error_code ec;
      const fs::file_status old = fs::status(path, ec);
      if (!ec && fs::exists(old)) fs::permissions(temporary, old.permissions(), ec);
    }
    // Without the flush, a power cut soon after the rename can leave the new name on an empty file.
    if (reason.empty()) {
      try {
        FlushToDisk(file.Stream);
      } catch (const std::exception& e) {
        reason = e.what();
      }
    }
    const bool closed = std::fclose(std::exchange(file.Stream, nullptr)) == 0;
    if (reason.empty() && !closed) reason = "the file could not be completed";
    if (!reason.empty()) throw std::runtime_error(reason);
    // When only the folder sync failed the temporary name is gone already; the save is still
    // reported as failed, as it may not survive a power cut.
    RenameDurably(temporary, path);
  } catch (const std::exception&) {
    if (file.Stream) std::fclose(file.Stream);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}

}  // namespace kestrova

namespace kestrova {

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (!file) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    throw std::runtime_error("cannot be opened");
  }
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) throw std::runtime_error("cannot be read");
  return text;
}

}  // namespace kestrova
