// The settings options of the headless program, from outside: the program runs as a process,
// gets a UDP datagram on 127.0.0.1 and is watched through its output log.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "program_process.h"
#include "settings/settings_document.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::SendDatagram;
using testing::TProgram;
using testing::WaitForText;

// Owns a fresh temporary folder for one test. The destructor removes it with everything inside,
// also when a failed ASSERT leaves the test early.
class TFolder {
 public:
  TFolder() {
    // mkdtemp replaces the six X in place with a unique ending, so it needs a string it can write
    // to, and tests running side by side get different folders.
    std::string pattern = (fs::temp_directory_path() / "kestrova-app-settings-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TFolder() {
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

// The stream is a temporary, closed at the end of the statement, so the text is on the disk before
// a program is started to read it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The body goes in as it is, without escaping, so callers can pass any elements and also values
// that are meant to fail.
std::string Settings(const std::string& os, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Setting os=\"" + os + "\">\n" + body + "</Setting>\n";
}

// A started homebrew server with --settings; presses A on the GamePad and returns the log text
// once the KeyDown of expectedCode is in it (or after the time-out).
struct TRun {
  std::string Log;
  std::string Errors;
  // Stays -1 until the program has ended, so it cannot be mistaken for the clean exit status 0.
  int Status = -1;
};

TRun PressAWithSettings(const TFolder& folder, const std::string& settingsFile, uint32_t expectedCode) {
  TRun run;
  const std::string log = folder.File("output.log");
  fs::remove(log);
  TProgram program({"--headless", "--client", "homebrew", "--port", "0", "--output", "log:" + log, "--settings",
                    settingsFile});
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns TRun.
  EXPECT_EQ(program.ReadLine(), "IP address to use in the homebrew:") << program.Errors();
  const std::string address = program.ReadLine();
  const uint16_t port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  SendDatagram(port, R"({"wiiUGamePad":{"hold":32768}})");
  // The result is dropped on purpose: after a time-out the program is still stopped and its log
  // returned, and the caller's own checks then show what was logged instead.
  WaitForText(log, R"("op":"KeyDown","code":)" + std::to_string(expectedCode) + "}");
  kill(program.Pid, SIGTERM);
  run.Status = program.Wait();
  // Read only after the program has ended, so everything it wrote is in the text.
  run.Log = ReadFile(log);
  run.Errors = program.Errors();
  return run;
}

TEST(HeadlessSettings, ALoadedFileDecidesWhatAPressDoes) {
  // Files written on Windows and on Linux, and hand-written ones, carry the same codes.
  for (const char* os : {"Windows", "Linux"}) {
    SCOPED_TRACE(os);
    TFolder folder;
    const std::string file = folder.File("Settings.xml");
    // A on the GamePad types B (scan code 0x30) instead of A.
    WriteFile(file, Settings(os, "  <WiiUGamePad><Button name=\"A\" value=\"3145728\"/></WiiUGamePad>\n"));
    TRun run = PressAWithSettings(folder, file, 3145728);
    EXPECT_EQ(run.Status, 0) << run.Errors;
    EXPECT_NE(run.Log.find(R"({"dev":"input","op":"KeyDown","code":3145728})"), std::string::npos) << run.Log;
    // The loaded assignment has to take the place of the start-up one; a press that typed both
    // keys would pass the check above.
    EXPECT_EQ(run.Log.find(R"("code":1966080)"), std::string::npos) << run.Log;
    EXPECT_NE(run.Errors.find("settings loaded from \"" + file + "\""), std::string::npos) << run.Errors;
  }
}

// Unlike a file that cannot be read, one for an unknown system is only reported: the program
// starts, A keeps its start-up code 1966080 and the exit status is 0.
TEST(HeadlessSettings, AFileForAnotherSystemIsNotAppliedAndTheStartGoesOn) {
  TFolder folder;
  const std::string file = folder.File("Settings.xml");
  WriteFile(file, Settings("Mac", "  <WiiUGamePad><Button name=\"A\" value=\"3145728\"/></WiiUGamePad>\n"));
  TRun run = PressAWithSettings(folder, file, 1966080);
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_NE(run.Log.find(R"({"dev":"input","op":"KeyDown","code":1966080})"), std::string::npos) << run.Log;
  EXPECT_NE(run.Errors.find("the settings file \"" + file + "\" was not applied: it is for \"Mac\", a system whose "
                            "key codes Kestrova does not know (it applies files for Windows or Linux, or that name "
                            "no system); the start-up assignments stay"),
            std::string::npos)
      << run.Errors;
}

TEST(HeadlessSettings, AFileThatCannotBeLoadedEndsTheStartWithStatus2) {
  TFolder folder;
  // Three stages at which a load can fail: text that is not well-formed XML, a wrong root element,
  // and a value that is no integer. In the first, column 14 is the place just after the 13
  // characters of <WiiUGamePad>. In the last, part of the file may already be applied, and the
  // start still has to end.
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
    // No signal is sent: the program must end by itself, or a mapping other than the one asked for
    // would be in use.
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
    // --save-settings needs no --headless: the program writes the file and exits without serving.
    // With no file loaded, what it writes is the start-up mapping.
    TProgram program({"--save-settings", folder.File("StartUp.xml")});
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
    // Reading the file back with the program's own loader shows that what was saved can be loaded
    // again. 2293760 is 0x23 << 16, the same form as the other key codes.
    TSettingsDocument saved = LoadSettingsDocument(folder.File("StartUp.xml"));
    EXPECT_EQ(saved.Setting().WiiUGamePad().Button().Count(), 26);
    EXPECT_EQ(saved.Setting().WiiUGamePad().Button().Item(0).Value(), 2293760);
    EXPECT_EQ(saved.Setting().WiiUGamePad().Screen().Count(), 0);
  }
  const std::string input = folder.File("In.xml");
  // Covers what a save could easily lose: a negative code, a screen region and a coordinate with a
  // fraction (20.5). The region is saved under the name "Region 1".
  WriteFile(input, Settings("Windows", R"(<WiiUGamePad><Button name="HOME" value="-1"/><Screen>
      <Box name="" value="7" enabled="true"><Rect left="20.5" top="40" right="120.5" bottom="140"/></Box>
    </Screen></WiiUGamePad>
)"));
  // The load comes before the save, so the output holds the values of In.xml. Even with --headless
  // the program exits after saving, which is why Wait needs no signal first.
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
  // A failed save gives status 1, while a settings file that cannot be loaded gives 2, so a script
  // can tell them apart.
  TProgram blocked({"--save-settings", folder.File("Dir.xml")});
  EXPECT_EQ(blocked.Wait(), 1);
  EXPECT_NE(blocked.Errors().find("Cannot save the settings file"), std::string::npos) << blocked.Errors();
}

}  // namespace
}  // namespace kestrova
