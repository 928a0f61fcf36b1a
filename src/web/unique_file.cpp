#include "web/unique_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Far beyond any real folder; only keeps a broken file system from looping for ever.
constexpr unsigned kLastNumber = 1000000;

}  // namespace

fs::path NumberedFileName(const fs::path& path, unsigned number) {
  fs::path base = path;
  base.replace_extension();
  return fs::path(base.string() + " (" + std::to_string(number) + ")" + path.extension().string());
}

TUniqueFile CreateUniqueFile(const fs::path& path) {
  for (unsigned number = 0; number <= kLastNumber; ++number) {
    const fs::path candidate = number == 0 ? path : NumberedFileName(path, number);
    // "x": exclusive create; it also refuses a name taken by a directory or a symbolic link.
    std::FILE* stream = std::fopen(candidate.c_str(), "wbx");
    if (stream) return TUniqueFile{candidate, stream};
    const int error = errno;
    if (error == EEXIST) continue;
    // A directory of that name may also answer EISDIR; try the next number then.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    throw std::runtime_error("Cannot create the file " + candidate.string() + ": " + std::strerror(error));
  }
  throw std::runtime_error("No free file name for " + path.string());
}

fs::path SaveUniqueFile(const fs::path& path, const void* bytes, size_t size) {
  TUniqueFile file = CreateUniqueFile(path);
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file.Stream) == size;
  const bool closed = std::fclose(file.Stream) == 0;
  if (!written || !closed) {
    std::error_code ec;
    fs::remove(file.Path, ec);
    throw std::runtime_error("Cannot write the file " + file.Path.string());
  }
  return file.Path;
}

}  // namespace kestrova
