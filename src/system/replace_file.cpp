#include "system/file_access.h"

#include <stdexcept>
#include <system_error>

#include "system/secrets.h"

namespace kestrova {

namespace fs = std::filesystem;

void ReplaceFileContent(const fs::path& path, std::string_view text, bool ownerOnly) {
  // A new file beside the target: same file system, so the rename below replaces it in one step.
  fs::path temporary;
  TNewFile file;
  for (int attempt = 0; attempt < 8 && file.Result != TNewFile::TResult::Created; ++attempt) {
    temporary = path;
    temporary += "." + HexText(SecureRandomBytes(6)) + ".tmp";
    file = CreateNewFile(temporary, ownerOnly);
    if (file.Result == TNewFile::TResult::Failed) throw std::runtime_error(file.Error);
  }
  if (file.Result != TNewFile::TResult::Created) throw std::runtime_error("no free temporary file name");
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
