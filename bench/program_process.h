#pragma once
// What the tools in bench/ that run the real program share: a free port, the program as a child
// process, and its memory figures from /proc.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrova::bench {

[[noreturn]] inline void Fail(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  std::exit(1);
}

// Binds the socket to a port the kernel picks on 127.0.0.1; the address it got.
inline sockaddr_in BindToLoopback(int fd) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return address;
}

// A free TCP and UDP port on 127.0.0.1 (asked from the kernel, then released).
inline int FreePort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = BindToLoopback(tcp);
    close(tcp);
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    bool free = bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(udp);
    if (free) return ntohs(address.sin_port);
  }
  Fail("no free port on 127.0.0.1");
}

// Resident-memory figures of a process from /proc (key "VmRSS:" or "VmHWM:"), in kB; 0 when
// unknown.
inline long StatusKb(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// The headless program, its standard output on a pipe that the tool reads (Piped) or, with its
// standard error, thrown away (Quiet). It is stopped with SIGTERM when the object goes.
class TProgram {
 public:
  enum class TOutput { Piped, Quiet };

  TProgram(const std::string& path, const std::vector<std::string>& arguments, TOutput output = TOutput::Piped) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == TOutput::Piped) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program starts at normal priority whatever the tool's thread runs at.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sched_param normal{};
    posix_spawnattr_setschedpolicy(&attributes, SCHED_OTHER);
    posix_spawnattr_setschedparam(&attributes, &normal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
    int error = posix_spawn(&Pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) Fail("cannot start " + path + ": " + std::strerror(error));
    Out = fds[0];
  }
  ~TProgram() {
    if (Pid > 0 && Alive()) {
      kill(Pid, SIGTERM);
      for (int i = 0; i < 200 && Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (Alive()) kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    close(Out);
  }

  bool Alive() {
    if (Exited) return false;
    int status = 0;
    pid_t r = waitpid(Pid, &status, WNOHANG);
    if (r == Pid) {
      Exited = true;
      ExitStatus = status;
    }
    return !Exited;
  }
  std::string HowItEnded() const {
    if (WIFSIGNALED(ExitStatus)) return "killed by signal " + std::to_string(WTERMSIG(ExitStatus));
    return "exited with status " + std::to_string(WEXITSTATUS(ExitStatus));
  }

  // Resident memory in kB now, and the most it has had.
  long ResidentKb() const { return StatusKb(Pid, "VmRSS:"); }
  long HighWaterKb() const { return StatusKb(Pid, "VmHWM:"); }

  // The next log line that contains needle, or nothing at the deadline; found, when given, gets
  // the line.
  bool WaitFor(const char* needle, std::chrono::steady_clock::time_point deadline, std::string* found = nullptr) {
    for (;;) {
      size_t end;
      while ((end = Buffer.find('\n', Start)) != std::string::npos) {
        std::string_view line(Buffer.data() + Start, end - Start);
        Start = end + 1;
        ++Lines;
        if (line.find(needle) != std::string_view::npos) {
          if (found) *found = std::string(line);
          return true;
        }
      }
      if (Start > 0) {
        Buffer.erase(0, Start);
        Start = 0;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left < 0) return false;
      pollfd p{Out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      char chunk[65536];
      ssize_t n = read(Out, chunk, sizeof chunk);
      if (n <= 0) return false;  // the program closed its output
      Buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  // Reads whatever is there without waiting; returns the number of matching lines.
  long Drain(const char* needle) {
    long found = 0;
    for (;;) {
      pollfd p{Out, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      char chunk[65536];
      ssize_t n = read(Out, chunk, sizeof chunk);
      if (n <= 0) break;
      Buffer.append(chunk, static_cast<size_t>(n));
      size_t end;
      while ((end = Buffer.find('\n', Start)) != std::string::npos) {
        if (std::string_view(Buffer.data() + Start, end - Start).find(needle) != std::string_view::npos) ++found;
        Start = end + 1;
        ++Lines;
      }
      Buffer.erase(0, Start);
      Start = 0;
    }
    return found;
  }

  long Lines = 0;

 private:
  pid_t Pid = -1;
  int Out = -1;
  bool Exited = false;
  int ExitStatus = 0;
  std::string Buffer;
  size_t Start = 0;
};

}  // namespace kestrova::bench
