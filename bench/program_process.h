#pragma once
// What the tools in bench/ that run the real program share: the program as a child process on the
// port it picked, and its memory figures from /proc.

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

// The headless program, started with "--port 0" among its arguments: the constructor returns once
// it listens, on the port in Port, read from its line "kestrova: listening on TCP|UDP port N". A
// port picked here and handed over could be taken by another process in between. Its standard
// output is on a pipe that the tool reads (Piped) or thrown away (Quiet); standard error goes on
// to the tool's (Piped) or is dropped (Quiet). It is stopped with SIGTERM when the object goes.
class TProgram {
 public:
  enum class TOutput { Piped, Quiet };

  TProgram(const std::string& path, const std::vector<std::string>& arguments, TOutput output = TOutput::Piped) {
    int fds[2], errors[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) Fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == TOutput::Piped) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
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
    close(errors[1]);
    if (error != 0) Fail("cannot start " + path + ": " + std::strerror(error));
    Out = fds[0];
    Err = errors[0];
    Port = ReadListeningPort(output == TOutput::Piped);
    // The rest of standard error, read so that the program never blocks on a full pipe.
    Forward = std::thread([fd = Err, show = output == TOutput::Piped] {
      char chunk[4096];
      for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        if (show && write(STDERR_FILENO, chunk, static_cast<size_t>(n)) < 0) break;
    });
  }
  ~TProgram() {
    if (Pid > 0 && Alive()) {
      kill(Pid, SIGTERM);
      for (int i = 0; i < 200 && Alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (Alive()) kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Forward.joinable()) Forward.join();
    close(Out);
    close(Err);
  }

  uint16_t Port = 0;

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
  // Standard error up to the line that names the port (shown on the tool's when show); the tool
  // fails when the program ends or says nothing of the kind for 30 s.
  uint16_t ReadListeningPort(bool show) {
    const std::string prefix = "kestrova: listening on ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    size_t start = 0;
    unsigned long port = 0;
    while (port == 0) {
      const size_t end = text.find('\n', start);
      if (end != std::string::npos) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (show) std::fprintf(stderr, "%s\n", line.c_str());
        // "... TCP port 8080" or "... UDP port 4242".
        if (line.rfind(prefix, 0) == 0) {
          port = std::strtoul(line.c_str() + line.rfind(' ') + 1, nullptr, 10);
          if (port == 0 || port > 65535) break;
        }
        continue;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{Err, POLLIN, 0};
      char chunk[4096];
      ssize_t n = 0;
      if (left <= 0 || poll(&p, 1, static_cast<int>(left) + 1) <= 0 || (n = read(Err, chunk, sizeof chunk)) <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
    }
    if (port > 0 && port <= 65535) {
      if (show) std::fwrite(text.data() + start, 1, text.size() - start, stderr);
      return static_cast<uint16_t>(port);
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Fail("the program named no port it listens on" + (show ? std::string() : ": " + text));
  }

  pid_t Pid = -1;
  int Out = -1, Err = -1;
  std::thread Forward;
  bool Exited = false;
  int ExitStatus = 0;
  std::string Buffer;
  size_t Start = 0;
};

}  // namespace kestrova::bench
