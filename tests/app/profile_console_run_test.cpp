// Switching profiles from the console: the real program, headless, with controls bound to Next
// profile, Previous profile and Profile N, driven over UDP (homebrew) and over a WebSocket
// (browser); each press switches once, around the list, and lets go of what the old profile held.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "mapping/assignment_code.h"
#include "program_process.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SendDatagram;
using testing::TProgram;
using testing::TTestClient;

// The test writes three profile files into a scratch configuration folder, starts the program once
// per transport and takes the port from the address it prints. Button states go in as JSON
// messages. Results come back two ways: the error stream names each switch, and the output log
// shows which key went down or up. The steps run against one live program, so each starts from the
// profile the previous one left active, and their order matters. The constants are bits of the
// hold mask, combined with | when buttons are held together.
constexpr uint32_t A = 0x8000, B = 0x4000, Y = 0x1000, ZR = 0x40, ZL = 0x80;

// A types the key aCode; B, Y, ZR and ZL are the console's profile controls.
std::string Profile(AssignmentCode aCode) {
  auto button = [](const char* name, AssignmentCode code) {
    return std::string("<Button name=\"") + name + "\" value=\"" + std::to_string(code) + "\"/>";
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"Windows\">\n  <WiiUGamePad>" + button("A", aCode) +
         button("B", codes::NextProfile) + button("Y", codes::PreviousProfile) + button("ZR", codes::Profile(2)) +
         button("ZL", codes::Profile(9)) + "</WiiUGamePad>\n</Setting>\n";
}

// Polls up to 500 times, 10 ms apart, so it gives up after about five seconds. The search starts
// at byte offset from, so an event logged by an earlier step cannot satisfy a later wait.
bool WaitForTextAfter(const std::string& path, size_t from, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    const std::string all = ReadFile(path);
    if (all.size() > from && all.find(text, from) != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

// The closing brace is part of the text, so a code cannot match a longer number that begins with
// the same digits.
std::string Key(const char* op, AssignmentCode code) {
  return std::string(R"("op":")") + op + R"(","code":)" + std::to_string(code) + "}";
}

// How the console's messages reach the program.
struct TTransport {
  const char* Name;
  std::vector<std::string> Args;
  // Returns the function that sends one message, or an empty one when the start-up lines or the
  // handshake are not as expected; the test asserts on that before it sends anything.
  std::function<std::function<void(const std::string&)>(TProgram&)> Connect;
};

TEST(ProfileConsoleRun, ProfileCodesSwitchOnceAPressAroundTheListOverBothTransports) {
  constexpr AssignmentCode KeyX = 2949120, KeyY = 1376256, KeyZ = 2883584;
  // Declared before the table because the WebSocket entry captures it by reference.
  std::shared_ptr<TTestClient> socket;
  const TTransport transports[] = {
      {"UDP", {"--client", "homebrew"},
       [](TProgram& program) -> std::function<void(const std::string&)> {
         if (program.ReadLine() != "IP address to use in the homebrew:") return {};
         const std::string address = program.ReadLine();
         const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
         return [port](const std::string& text) { SendDatagram(port, text); };
       }},
      {"WebSocket", {"--no-pairing"},
       [&socket](TProgram& program) -> std::function<void(const std::string&)> {
         if (program.ReadLine() != "URL to use in the Wii U Internet Browser:") return {};
         const std::string address = program.ReadLine();
         // The last colon is the one before the port, past the one in the URL's scheme; stoi stops
         // at the first character that is not a digit, so a trailing slash does no harm.
         socket = std::make_shared<TTestClient>(static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
         if (socket->Upgrade().Status != 101) return {};
         return [client = socket](const std::string& text) { client->Send(TTestClient::Frame(1, text)); };
       }},
  };
  for (const TTransport& transport : transports) {
    SCOPED_TRACE(transport.Name);
    std::string pattern = (fs::temp_directory_path() / "kestrova-console-profiles-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    const fs::path profiles = folder / "config" / "kestrova" / "profiles";
    fs::create_directories(profiles);
    // Each profile gives A a different key, so the key in the log proves which profile is in
    // force. By name the list is Alpha, Beta, Default, which makes Beta place 2.
    std::ofstream(profiles / "Alpha.xml") << Profile(KeyY);
    std::ofstream(profiles / "Beta.xml") << Profile(KeyZ);
    std::ofstream(profiles / "Default.xml") << Profile(KeyX);
    const std::string log = (folder / "output.log").string();
    std::vector<std::string> args = {"--headless", "--port", "0", "--output", "log:" + log};
    args.insert(args.end(), transport.Args.begin(), transport.Args.end());
    // Port 0 lets the system pick a free port, and XDG_CONFIG_HOME points the program at the
    // scratch folder, away from the user's own profiles.
    TProgram program(args, {"/usr/bin/env", "-u", "DISPLAY", "XDG_CONFIG_HOME=" + (folder / "config").string()});
    const auto send = transport.Connect(program);
    ASSERT_TRUE(send) << program.Errors();
    auto message = [](uint32_t hold) { return R"({"wiiUGamePad":{"hold":)" + std::to_string(hold) + "}}"; };

    ASSERT_EQ(program.ReadErrorLineStartingWith("kestrova: profile "), "kestrova: profile \"Default\" is active");
    // A held while B asks for the next profile: A's key comes up at the switch.
    send(message(A));
    ASSERT_TRUE(WaitForTextAfter(log, 0, Key("KeyDown", KeyX))) << ReadFile(log);
    struct TStep {
      uint32_t Press;
      const char* Line;
      AssignmentCode Up, Down;
    };
    // Up is 0 where no typed key is held at the switch. Default is third, so Next wraps to Alpha,
    // then goes to Beta; Previous goes back to Alpha, then wraps to Default. Place 2 is Beta, and
    // the missing place 9 leaves Beta active, so A still types KeyZ.
    const TStep steps[] = {
        {A | B, "kestrova: profile \"Alpha\" is active (chosen on a console)", KeyX, KeyY},  // past the end
        {B, "kestrova: profile \"Beta\" is active (chosen on a console)", 0, KeyZ},
        {Y, "kestrova: profile \"Alpha\" is active (chosen on a console)", 0, KeyY},
        {Y, "kestrova: profile \"Default\" is active (chosen on a console)", 0, KeyX},  // before the start
        {ZR, "kestrova: profile \"Beta\" is active (chosen on a console)", 0, KeyZ},
        {ZL, "kestrova: There is no profile 9: the list has 3 profiles.", 0, KeyZ},
    };
    for (const TStep& step : steps) {
      SCOPED_TRACE(step.Line);
      const size_t before = ReadFile(log).size();
      // Held for several messages: one switch.
      for (int i = 0; i < 3; ++i) send(message(step.Press));
      // "kestrova: " is 10 characters long, so the search finds the space after the second word:
      // the prefix is "kestrova: profile" for a switch and "kestrova: There" for the refusal.
      const std::string prefix = std::string(step.Line).substr(0, std::string(step.Line).find(' ', 10));
      EXPECT_EQ(program.ReadErrorLineStartingWith(prefix), step.Line) << program.Errors();
      if (step.Up) EXPECT_TRUE(WaitForTextAfter(log, before, Key("KeyUp", step.Up))) << ReadFile(log);
      // Everything is let go first so that A counts as a new press; in the first step it was still
      // held from the old profile.
      send(message(0));
      send(message(A));
      ASSERT_TRUE(WaitForTextAfter(log, before, Key("KeyDown", step.Down))) << ReadFile(log);
      if (step.Up) {
        // A, still held with B, types nothing more once its key came up.
        const std::string after = ReadFile(log).substr(before);
        const size_t up = after.find(Key("KeyUp", step.Up));
        EXPECT_LT(up, after.find(Key("KeyDown", step.Down))) << after;
        EXPECT_EQ(after.find(Key("KeyDown", step.Up), up), std::string::npos) << after;
      }
      send(message(0));
      ASSERT_TRUE(WaitForTextAfter(log, before, Key("KeyUp", step.Down))) << ReadFile(log);
    }
    // The program has to end before the last read, so that a surplus switch line would already
    // have been written.
    kill(program.Pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
    // Not one switch too many.
    EXPECT_EQ(program.ReadErrorLineStartingWith("kestrova: profile ", 100), "") << program.Errors();
    // The sender holds its own reference, so the WebSocket client lives until send goes out of
    // scope at the end of this round.
    socket.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

}  // namespace
}  // namespace kestrova
