// The settings options of the headless program, from outside: the program runs as a process,
// gets a UDP datagram on 127.0.0.1 and is watched through its output log.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_document.h"

extern char** environ;

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TFolder {
 public:
  TFolder() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-app-settings-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The program with standard output and standard error on pipes.
class TProgram {
 public:
  explicit TProgram(std::vector<std::string> args) {
    args.insert(args.begin(), KESTROVA_BINARY);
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
    if (!Exited) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    close(OutFd);
    close(ErrFd);
  }

  // Next line of standard output; empty after the time-out or at its end.
  std::string ReadLine() { return ReadLineFrom(OutFd, Out); }

  // Exit status once the program ended by itself (bounded wait), -1 if it did not. Standard
  // error is collected meanwhile so a chatty program cannot block on a full pipe.
  int Wait() {
    for (int i = 0; i < 1000; ++i) {
      CollectErrors();
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Exited = true;
        CollectErrors();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  std::string Errors() {
    CollectErrors();
    return Err;
  }

  pid_t Pid = -1;

 private:
  static std::string ReadLineFrom(int fd, std::string& buffer) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (buffer.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[1024];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer.append(chunk, static_cast<size_t>(n));
    }
    const size_t nl = buffer.find('\n');
    std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    return line;
  }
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
};

void SendDatagram(uint16_t port, const std::string& text) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string Settings(const std::string& os, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"" + os + "\">\n" + body + "</Setting>\n";
}

// A started homebrew server with --settings; presses A on the GamePad and returns the log text
// once the KeyDown of expectedCode is in it (or after the time-out).
struct TRun {
  std::string Log;
  std::string Errors;
  int Status = -1;
};

TRun PressAWithSettings(const TFolder& folder, const std::string& settingsFile, uint32_t expectedCode) {
  TRun run;
  const std::string log = folder.File("output.log");
  fs::remove(log);
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log, "--settings",
                    settingsFile});
  EXPECT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  const std::string address = program.ReadLine();
  const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  SendDatagram(port, R"({"wiiUGamePad":{"hold":32768}})");
  WaitForText(log, R"("op":"KeyDown","code":)" + std::to_string(expectedCode) + "}");
  kill(program.Pid, SIGTERM);
  run.Status = program.Wait();
  run.Log = ReadFile(log);
  run.Errors = program.Errors();
  return run;
}

TEST(HeadlessSettings, ALoadedFileDecidesWhatAPressDoes) {
  TFolder folder;
  const std::string file = folder.File("Settings.xml");
  // A on the GamePad types B (scan code 0x30) instead of A.
  WriteFile(file, Settings("Windows", "  <WiiUGamePad><Button name=\"A\" value=\"3145728\"/></WiiUGamePad>\n"));
  TRun run = PressAWithSettings(folder, file, 3145728);
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_NE(run.Log.find(R"({"dev":"input","op":"KeyDown","code":3145728})"), std::string::npos) << run.Log;
  EXPECT_EQ(run.Log.find(R"("code":1966080)"), std::string::npos) << run.Log;
  EXPECT_NE(run.Errors.find("settings loaded from \"" + file + "\""), std::string::npos) << run.Errors;
}

TEST(HeadlessSettings, AFileForAnotherSystemIsNotAppliedAndTheStartGoesOn) {
  TFolder folder;
  const std::string file = folder.File("Settings.xml");
  WriteFile(file, Settings("windows", "  <WiiUGamePad><Button name=\"A\" value=\"3145728\"/></WiiUGamePad>\n"));
  TRun run = PressAWithSettings(folder, file, 1966080);
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_NE(run.Log.find(R"({"dev":"input","op":"KeyDown","code":1966080})"), std::string::npos) << run.Log;
  EXPECT_NE(run.Errors.find("the settings file \"" + file + "\" was not applied: it is for \"windows\", not "
                            "\"Windows\"; the start-up assignments stay"),
            std::string::npos)
      << run.Errors;
}

TEST(HeadlessSettings, AFileThatCannotBeLoadedEndsTheStartWithStatus2) {
  TFolder folder;
  const std::pair<std::string, std::string> cases[] = {
      {"<Setting os=\"Windows\">\n<WiiUGamePad>\n", "Bad.xml: line 2, column 14: Start-end tags mismatch"},
      {"<Settings os=\"Windows\"/>", "its root element is <Settings>, expected <Setting>"},
      {Settings("Windows", "<WiiUGamePad><Button name=\"A\" value=\"A key\"/></WiiUGamePad>"),
       "was applied only up to an error: Settings file: 'A key' is not an integer"},
  };
  for (const auto& [text, message] : cases) {
    const std::string file = folder.File("Bad.xml");
    WriteFile(file, text);
    TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:/dev/null", "--settings", file});
    EXPECT_EQ(program.Wait(), 2) << text;
    EXPECT_NE(program.Errors().find(message), std::string::npos) << program.Errors();
  }
  TProgram missing({"--headless", "--output", "log:/dev/null", "--settings", folder.File("none.xml")});
  EXPECT_EQ(missing.Wait(), 2);
  EXPECT_NE(missing.Errors().find("No such file or directory"), std::string::npos) << missing.Errors();
}

TEST(HeadlessSettings, SaveSettingsWritesTheMappingAfterTheLoadAndExits) {
  TFolder folder;
  {
    TProgram program({"--save-settings", folder.File("StartUp.xml")});
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
    TSettingsDocument saved = LoadSettingsDocument(folder.File("StartUp.xml"));
    EXPECT_EQ(saved.Setting().WiiUGamePad().Button().Count(), 26);
    EXPECT_EQ(saved.Setting().WiiUGamePad().Button().Item(0).Value(), 2293760);
    EXPECT_EQ(saved.Setting().WiiUGamePad().Screen().Count(), 0);
  }
  const std::string input = folder.File("In.xml");
  WriteFile(input, Settings("Windows", R"(<WiiUGamePad><Button name="HOME" value="-1"/><Screen>
      <Box name="" value="7" enabled="true"><Rect left="20.5" top="40" right="120.5" bottom="140"/></Box>
    </Screen></WiiUGamePad>
)"));
  TProgram program({"--headless", "--settings", input, "--save-settings", folder.File("Out.xml")});
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  const std::string out = ReadFile(folder.File("Out.xml"));
  EXPECT_NE(out.find("<Button name=\"HOME\" value=\"-1\" />"), std::string::npos) << out;
  EXPECT_NE(out.find("<Box name=\"Region 1\" value=\"7\" enabled=\"true\">\n"
                     "        <Rect left=\"20.5\" top=\"40\" right=\"120.5\" bottom=\"140\" />"),
            std::string::npos)
      << out;

  // A folder in the way: the save fails with the reason and status 1.
  fs::create_directory(folder.File("Dir.xml"));
  TProgram blocked({"--save-settings", folder.File("Dir.xml")});
  EXPECT_EQ(blocked.Wait(), 1);
  EXPECT_NE(blocked.Errors().find("Cannot save the settings file"), std::string::npos) << blocked.Errors();
}

}  // namespace
}  // namespace kestrova
