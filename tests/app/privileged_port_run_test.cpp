// The program run by a user without privileges, where Linux keeps ports below 1024 for privileged
// programs: the default port 80 moves to a free one from 8080 on and says so; a port that was
// asked for fails, saying why and what to do.

#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless_runner.h"
#include "port_range_lock.h"
#include "program_process.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::TPortRangeLock;
using testing::TProgram;
using testing::TTestClient;

// The lowest port any program may listen on; nothing to test where port 80 is one of them.
unsigned FirstUnprivilegedPort() {
  unsigned port = 0;
  std::ifstream setting("/proc/sys/net/ipv4/ip_unprivileged_port_start");
  return setting >> port ? port : 1024;
}

// A user without privileges runs its own copy of the program (one it can read wherever the build
// folder is) with a home folder of its own. The tests run as root here: setpriv becomes nobody.
class TUnprivilegedUser {
 public:
  TUnprivilegedUser() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-unprivileged-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(KESTROVA_BINARY, Program());
    fs::permissions(Program(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(Config());
  }
  ~TUnprivilegedUser() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  fs::path Program() const { return Folder / "kestrova"; }
  fs::path Home() const { return Folder / "home"; }
  fs::path Config() const { return Home() / ".config" / "kestrova"; }

  std::unique_ptr<TProgram> Start(const std::vector<std::string>& args) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const group* nogroup = getgrnam("nogroup");
      if (!nobody || !nogroup) throw std::runtime_error("no user nobody or group nogroup");
      for (const auto& entry : fs::recursive_directory_iterator(Home()))
        if (lchown(entry.path().c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) throw std::runtime_error("chown");
      if (lchown(Home().c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) throw std::runtime_error("chown");
    }
    std::vector<std::string> launcher = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                         "HOME=" + Home().string(), "XDG_CONFIG_HOME=" + (Home() / ".config").string()};
    if (geteuid() == 0)
      launcher.insert(launcher.end(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--output", "log:/dev/null"});
    return std::make_unique<TProgram>(all, launcher, Program().string());
  }

  // The command the program suggests for granting the privilege to this copy.
  std::string Grant() const {
    return "sudo setcap cap_net_bind_service=+ep '" + Program().string() +
           "' (the Kestrova package does this when it installs)";
  }

  fs::path Folder;
};

// A port taken by this test for as long as it lives: bound and listening on every IPv4 address.
class TTakenPort {
 public:
  explicit TTakenPort(uint16_t port) {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    // Connections of an earlier run that linger on the port must not keep this one from it.
    const int on = 1;
    setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // A port some other program holds is just as taken.
    if (bind(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) listen(Fd, 1);
  }
  ~TTakenPort() { close(Fd); }
  TTakenPort(const TTakenPort&) = delete;
  TTakenPort& operator=(const TTakenPort&) = delete;

 private:
  int Fd = -1;
};

void WritePreferences(const TUnprivilegedUser& user, const std::string& text) {
  std::ofstream(user.Config() / "Kestrova.conf") << text;
}

uint16_t PortOf(const std::string& line) { return static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))); }

// Reads the start of a run that moved off port 80: the note, the caption and the first address,
// whose port serves the pages. Returns the port.
uint16_t ExpectMovedAndServing(TProgram& program, const TUnprivilegedUser& user) {
  const std::string note = program.ReadLine();
  const std::string caption = program.ReadLine();
  const std::string address = program.ReadLine();
  EXPECT_EQ(caption, "URL to use in the Wii U Internet Browser:") << note << "\n" << program.Errors();
  EXPECT_EQ(address.rfind("http://", 0), 0u) << address;
  if (address.rfind("http://", 0) != 0) return 0;
  const uint16_t port = PortOf(address);
  EXPECT_GE(port, 8080);
  EXPECT_LE(port, 8099);
  EXPECT_EQ(note, "Port 80 needs a privilege on Linux; listening on " + std::to_string(port) +
                      " instead. For port 80, grant it once: " + user.Grant() + ".");
  // The printed port serves the pages, here on 127.0.0.1.
  TTestClient client(port);
  EXPECT_EQ(client.Request("GET", "/jquery.min.js").Status, 200);
  return port;
}

void ExpectTheDefaultPortMovesAndAPortAskedForFailsWithWhatToDo() {
  const unsigned first = FirstUnprivilegedPort();
  const std::string advice = "Ports below " + std::to_string(first) + " need a privilege on Linux: use a port of " +
                             std::to_string(first) + " or above (such as " + std::to_string(std::max(first, 8080u)) +
                             "), or grant it once: ";
  const struct {
    const char* How;
    std::vector<std::string> Args;
    const char* Preferences;
    const char* Refusal;  // null: the port moves
  } cases[] = {
      {"no port anywhere", {"--headless"}, "", nullptr},
      // The window writes the default whenever the client type changes: no choice.
      {"the default port remembered", {"--headless"}, "[General]\nclient=browser\nport=80\n", nullptr},
      {"--port 80", {"--headless", "--port", "80"}, "", "(Could not listen on port 80: Permission denied)"},
      {"a port the user chose earlier", {"--headless"}, "[General]\nport=81\n",
       "(Could not listen on port 81: Permission denied)"},
      {"port 80 chosen for the homebrew client", {"--headless"}, "[General]\nclient=homebrew\nport=80\n",
       "(Could not listen on UDP port 80: Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    TUnprivilegedUser user;
    WritePreferences(user, c.Preferences);
    auto program = user.Start(c.Args);
    if (!c.Refusal) {
      ExpectMovedAndServing(*program, user);
      kill(program->Pid, SIGTERM);
      EXPECT_EQ(program->Wait(), 0) << program->Errors();
      continue;
    }
    EXPECT_EQ(program->Wait(), 1);
    const std::string errors = program->Errors();
    EXPECT_NE(errors.find(std::string(HeadlessServerStartFailedMessage) + "\n" + c.Refusal + "\n" + advice +
                          user.Grant() + ".\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(program->ReadLine(100), "");
  }
}

void ExpectTheMovedPortIsTheFirstFreeOneUpTo8099() {
  {
    TUnprivilegedUser user;
    TTakenPort taken(8080);
    auto program = user.Start({"--headless"});
    EXPECT_GT(ExpectMovedAndServing(*program, user), 8080);
    kill(program->Pid, SIGINT);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
  }
  // With all of them taken it fails, saying so and what to do.
  TUnprivilegedUser user;
  std::vector<std::unique_ptr<TTakenPort>> taken;
  for (uint16_t port = 8080; port <= 8099; ++port) taken.push_back(std::make_unique<TTakenPort>(port));
  auto program = user.Start({"--headless"});
  EXPECT_EQ(program->Wait(), 1);
  const std::string errors = program->Errors();
  EXPECT_NE(errors.find("\n(Could not listen on port 80: Permission denied; ports 8080 to 8099 are all in use)\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find(user.Grant()), std::string::npos) << errors;
}

// One test, not two: the second takes every port from 8080 to 8099, and the tests run side by side.
TEST(PrivilegedPortRunTest, TheDefaultPortMovesToTheFirstFreeOneAndAPortAskedForFailsWithWhatToDo) {
  if (FirstUnprivilegedPort() <= 80) GTEST_SKIP() << "this system lets any program listen on port 80";
  const TPortRangeLock ports;
  {
    SCOPED_TRACE("a port asked for or not");
    ExpectTheDefaultPortMovesAndAPortAskedForFailsWithWhatToDo();
  }
  SCOPED_TRACE("the first free one");
  ExpectTheMovedPortIsTheFirstFreeOneUpTo8099();
}

}  // namespace
}  // namespace kestrova
