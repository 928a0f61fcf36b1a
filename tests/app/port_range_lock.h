#pragma once
// Ports 8080 to 8099, where the program moves when port 80 needs a privilege, are a test's while it
// holds this lock: tests that need them run one at a time, also when two builds' tests (the
// sanitizer build's beside the normal one's) or other trees' run on this machine. The lock files are
// those of tests/suites/lib/ports.sh.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kestrova::testing {

class TPortRangeLock {
 public:
  TPortRangeLock() {
    const char* folder = "/tmp/kestrova-ports";
    if (mkdir(folder, 01777) == 0) chmod(folder, 01777);
    Fd = open("/tmp/kestrova-ports/8080-8099.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0) throw std::runtime_error("cannot open the lock of ports 8080 to 8099");
    fchmod(Fd, 0666);
    while (flock(Fd, LOCK_EX) != 0) {
      if (errno != EINTR) throw std::runtime_error("cannot lock ports 8080 to 8099");
    }
  }
  ~TPortRangeLock() { close(Fd); }
  TPortRangeLock(const TPortRangeLock&) = delete;
  TPortRangeLock& operator=(const TPortRangeLock&) = delete;

 private:
  int Fd = -1;
};

}  // namespace kestrova::testing
