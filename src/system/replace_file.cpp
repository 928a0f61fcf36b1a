#include "system/file_access.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "system/secrets.h"

namespace kestrova {

namespace fs = std::filesystem;

TNewFile CreateTemporaryFile(const fs::path& stem, bool ownerOnly) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    fs::path name = stem;
    name += "." + HexText(SecureRandomBytes(6)) + ".tmp";
    TNewFile file = CreateNewFile(name, ownerOnly);
    if (file.Result != TNewFile::TResult::NameTaken) return file;
  }
  TNewFile file;
  file.Error = "no free temporary file name";
  return file;
}

void ReplaceFileContent(const fs::path& path, std::string_view text, bool ownerOnly) {
  // A new file beside the target: same file system, so the rename below replaces it in one step.
  TNewFile file = CreateTemporaryFile(path, ownerOnly);
  if (file.Result != TNewFile::TResult::Created) throw std::runtime_error(file.Error);
  const fs::path temporary = file.Path;
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error(reason);
  };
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
  if (reason.empty()) reason = FlushToDisk(file.Stream);
  const bool closed = std::fclose(file.Stream) == 0;
  if (reason.empty() && !closed) reason = "the file could not be completed";
  if (!reason.empty()) fail(reason);
  // When only the folder sync failed the temporary name is gone already; the save is still
  // reported as failed, as it may not survive a power cut.
  reason = RenameDurably(temporary, path);
  if (!reason.empty()) fail(reason);
}

}  // namespace kestrova

namespace kestrova {

std::string ReadFileText(const std::filesystem::path& path, bool& missing) {
  missing = false;
  std::FILE* file = OpenFile(path, "rb");
  if (!file) {
    std::error_code ec;
    missing = !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    if (missing) return {};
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
