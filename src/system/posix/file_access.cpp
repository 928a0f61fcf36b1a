#include "system/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kestrova {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

TNewFile CreateNewFile(const std::filesystem::path& path, bool ownerOnly) {
  TNewFile file;
  // O_EXCL also refuses a symbolic link, dangling or not.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST || error == EISDIR) return file;
    throw std::runtime_error(std::strerror(error));
  }
  file.Stream = ::fdopen(fd, "wb");
  if (!file.Stream) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw std::runtime_error(std::strerror(error));
  }
  file.Result = TNewFile::TResult::Created;
  file.Path = path;
  return file;
}

void FlushToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0) throw std::runtime_error(std::strerror(errno));
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error(std::strerror(errno));
  // The new name is an entry of the folder: until the folder is synced, a power cut can bring the
  // old file back, or leave no file at all.
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder one may write in but not read cannot be opened to sync; the file itself is synced.
    if (errno == EACCES) return;
    throw std::runtime_error(std::strerror(errno));
  }
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // EINVAL: a file system that does not sync folders (its entries are written at once or never).
  if (result != 0 && error != EINVAL) throw std::runtime_error(std::strerror(error));
}

}  // namespace kestrova
