#include "web/unique_file.h"

#include <stdexcept>
#include <system_error>

#include "system/file_access.h"
#include "system/utf8_path.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Far beyond any real folder; only keeps a broken file system from looping for ever.
constexpr unsigned kLastNumber = 1000000;

}  // namespace

fs::path NumberedFileName(const fs::path& path, unsigned number) {
  fs::path base = path;
  base.replace_extension();
  // Only the last extension moves behind the number: "a.tar.gz" with 1 becomes "a.tar (1).gz".
  return PathFromUtf8(Utf8FromPath(base) + " (" + std::to_string(number) + ")" + Utf8FromPath(path.extension()));
}

TUniqueFile CreateUniqueFile(const fs::path& path, unsigned firstNumber) {
  for (unsigned number = firstNumber; number <= kLastNumber; ++number) {
    const fs::path candidate = number == 0 ? path : NumberedFileName(path, number);
    try {
      TNewFile file = CreateNewFile(candidate);
      if (file.Result == TNewFile::TResult::Created) return TUniqueFile{candidate, file.Stream, number};
    } catch (const std::exception& e) {
      // Some systems refuse a name taken by a folder with another error; try the next number then.
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(candidate, ec)))
        throw std::runtime_error("Cannot create the file " + Utf8FromPath(candidate) + ": " + e.what());
    }
  }
  throw std::runtime_error("No free file name for " + Utf8FromPath(path));
}

TUniqueFile MoveToUniqueName(const fs::path& temporary, const fs::path& path, unsigned firstNumber) {
  std::error_code ec;
  TUniqueFile file;
  try {
    file = CreateUniqueFile(path, firstNumber);
  } catch (const std::exception&) {
    fs::remove(temporary, ec);
    throw;
  }
  // Closed before the rename, since Windows normally refuses to replace an open file; the caller
  // gets a null Stream.
  std::fclose(file.Stream);
  file.Stream = nullptr;
  fs::rename(temporary, file.Path, ec);
  if (ec) {
    // Kept now, because the removes below overwrite ec.
    const std::string reason = ec.message();
    fs::remove(temporary, ec);
    fs::remove(file.Path, ec);
    throw std::runtime_error("Cannot name the file " + Utf8FromPath(file.Path) + ": " + reason);
  }
  return file;
}

}  // namespace kestrova
