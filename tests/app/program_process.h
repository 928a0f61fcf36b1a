#pragma once
// The real program started as a process for a test, with standard output and standard error on
// pipes, fed UDP datagrams on 127.0.0.1, and the files it writes read back with bounded waits.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrova::testing {

class TProgram {
 public:
  // launcher: a command that runs the program (env, setpriv), before it; program: its file.
  explicit TProgram(std::vector<std::string> args, const std::vector<std::string>& launcher = {},
                    const std::string& program = KESTROVA_BINARY) {
    args.insert(args.begin(), program);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    OutFd = out[0];
    ErrFd = err[0];
  }
  ~TProgram() {
    if (Pid > 0 && !Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    close(OutFd);
    close(ErrFd);
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Next line of standard output; empty after the time-out or at its end.
  std::string ReadLine(int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Out.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{OutFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[1024];
      const ssize_t n = read(OutFd, chunk, sizeof chunk);
      if (n <= 0) return {};
      Out.append(chunk, static_cast<size_t>(n));
    }
    const size_t nl = Out.find('\n');
    std::string line = Out.substr(0, nl);
    Out.erase(0, nl + 1);
    return line;
  }

  // The next line of standard output that begins with prefix, skipping others (such as one address
  // line per network interface); empty after the time-out.
  std::string ReadLineStartingWith(const std::string& prefix, int timeoutMs = 10000) {
    for (int i = 0; i < 50; ++i) {
      const std::string line = ReadLine(timeoutMs);
      if (line.empty() || line.rfind(prefix, 0) == 0) return line;
    }
    return {};
  }

  // Exit status once the program ended by itself (bounded wait), -1 if it did not. Standard
  // error is collected meanwhile so a chatty program cannot block on a full pipe.
  int Wait(int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      CollectErrors();
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Exited = true;
        CollectErrors();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // Standard error so far.
  std::string Errors() {
    CollectErrors();
    return Err;
  }

  // The next whole line of standard error that begins with prefix; empty after the time-out or
  // at its end. Errors() still holds every line.
  std::string ReadErrorLineStartingWith(const std::string& prefix, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (size_t nl; (nl = Err.find('\n', ErrRead)) != std::string::npos;) {
        std::string line = Err.substr(ErrRead, nl - ErrRead);
        ErrRead = nl + 1;
        if (line.rfind(prefix, 0) == 0) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{ErrFd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      const ssize_t n = read(ErrFd, chunk, sizeof chunk);
      if (n <= 0) return {};
      Err.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t Pid = -1;

 private:
  void CollectErrors() {
    for (;;) {
      pollfd p{ErrFd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return;
      char chunk[4096];
      const ssize_t n = read(ErrFd, chunk, sizeof chunk);
      if (n <= 0) return;
      Err.append(chunk, static_cast<size_t>(n));
    }
  }

  int OutFd = -1, ErrFd = -1;
  bool Exited = false;
  std::string Out, Err;
  size_t ErrRead = 0;  // how much of Err ReadErrorLineStartingWith has gone through
};

inline void SendDatagram(uint16_t port, const std::string& text) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A settings file (or profile) in which the GamePad's A has the code aCode (a decimal number), with
// the programs (Program elements) that select it.
inline std::string SettingsWithA(const std::string& aCode, const std::string& programs = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad><Button name=\"A\" value=\"" +
         aCode + "\"/></WiiUGamePad>\n" + (programs.empty() ? "" : "  <Programs>" + programs + "</Programs>\n") +
         "</Setting>\n";
}

// Waits (bounded) until the file holds text.
inline bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kestrova::testing
