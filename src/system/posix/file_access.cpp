#include "system/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

TNewFile CreateNewFile(const std::filesystem::path& path, bool ownerOnly) {
  TNewFile file;
  // O_EXCL also refuses a symbolic link, dangling or not.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST || error == EISDIR) {
      file.Result = TNewFile::TResult::NameTaken;
    } else {
      file.Error = std::strerror(error);
    }
    return file;
  }
  file.Stream = ::fdopen(fd, "wb");
  if (!file.Stream) {
    file.Error = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return file;
  }
  file.Result = TNewFile::TResult::Created;
  file.Path = path;
  return file;
}

}  // namespace kestrova
