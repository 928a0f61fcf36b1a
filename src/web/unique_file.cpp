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
  return PathFromUtf8(Utf8FromPath(base) + " (" + std::to_string(number) + ")" + Utf8FromPath(path.extension()));
}

TUniqueFile CreateUniqueFile(const fs::path& path, unsigned firstNumber) {
  for (unsigned number = firstNumber; number <= kLastNumber; ++number) {
    const fs::path candidate = number == 0 ? path : NumberedFileName(path, number);
    TNewFile file = CreateNewFile(candidate);
    if (file.Result == TNewFile::TResult::Created) return TUniqueFile{candidate, file.Stream, number};
    if (file.Result == TNewFile::TResult::NameTaken) continue;
    // Some systems refuse a name taken by a folder with another error; try the next number then.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    throw std::runtime_error("Cannot create the file " + Utf8FromPath(candidate) + ": " + file.Error);
  }
  throw std::runtime_error("No free file name for " + Utf8FromPath(path));
}

TUniqueFile SaveUniqueFile(const fs::path& path, const void* bytes, size_t size, unsigned firstNumber) {
  TUniqueFile file = CreateUniqueFile(path, firstNumber);
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file.Stream) == size;
  const bool closed = std::fclose(file.Stream) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file.Path, ec);
    throw std::runtime_error("Cannot write the file " + Utf8FromPath(file.Path));
  }
  file.Stream = nullptr;
  return file;
}

}  // namespace kestrova
