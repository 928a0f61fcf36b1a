#include "system/file_access.h"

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
  const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), file.Stream) == text.size();
  const bool closed = std::fclose(file.Stream) == 0;
  std::error_code ec;
  if (!written || !closed) {
    fs::remove(temporary, ec);
    throw std::runtime_error("the file could not be written");
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    const std::string reason = ec.message();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error(reason);
  }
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
