// The sign-in entry on the real system: an XDG autostart file under a temporary XDG_CONFIG_HOME
// on Linux, the HKCU Run value of the test's Wine prefix on Windows.

#include "system/autostart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "system/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Creates the file with the folders above it and adds the execute bit, so that an entry can name a
// program that exists and could be started.
void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "#!/bin/sh\n";
  fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
}

#ifdef _WIN32
constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The size is in bytes and includes the closing null, which registry strings are stored with: a
// command of 3 characters gives (3 + 1) * 2 = 8.
void SetRunValue(const std::wstring& command, DWORD type = REG_SZ) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RunKey, L"Kestrova", type, command.c_str(),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// The raw value, or "(none)".
std::wstring RunValue() {
  wchar_t buffer[2048] = {};
  DWORD size = sizeof buffer;
  // Without RRF_NOEXPAND a REG_EXPAND_SZ value would come back with its variables already
  // replaced, not as it is stored.
  if (RegGetValueW(HKEY_CURRENT_USER, RunKey, L"Kestrova", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, buffer, &size) != ERROR_SUCCESS)
    return L"(none)";
  return buffer;
}

// The result is ignored because the value is often not there, as when SetUp calls this before a
// test has written one.
void ClearRunValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, L"Kestrova"); }
#endif

// Gives each test two programs with the same file name in different folders, and no entry to begin
// with. On Linux the entry is kept away from the user's own by pointing XDG_CONFIG_HOME into
// Folder; on Windows the one Run value is cleared before and after each test.
class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Folder = fs::temp_directory_path() / ("kestrova-autostart-" + std::to_string(random()));
    fs::create_directories(Folder);
    Program = Folder / "bin" / "kestrova.exe";
    // The space in the folder name matters to the Run value case that leaves this path unquoted.
    Other = Folder / "other copy" / "kestrova.exe";
    Touch(Program);
    Touch(Other);
#ifdef _WIN32
    ClearRunValue();
#else
    // Copied into a string before the setenv below, which may invalidate the pointer from getenv.
    if (const char* old = getenv("XDG_CONFIG_HOME")) OldConfig = old;
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    // Only the path is set. The config and autostart folders do not exist yet, so EnableAutostart
    // has to create them.
    Entry = Folder / "config" / "autostart" / "io.kestrova.Kestrova.desktop";
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    ClearRunValue();
#else
    if (OldConfig)
      setenv("XDG_CONFIG_HOME", OldConfig->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
#endif
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  // The system's entry for another program, written as a user or another copy would.
  void WriteEntryFor(const fs::path& program) {
#ifdef _WIN32
    SetRunValue(L"\"" + program.wstring() + L"\"");
#else
    fs::create_directories(Entry.parent_path());
    std::ofstream(Entry) << "[Desktop Entry]\nType=Application\nName=Kestrova\nExec=\"" << program.string() << "\"\n";
#endif
  }

  fs::path Folder, Program, Other;
#ifndef _WIN32
  // Empty when the variable was not set before the test; TearDown then unsets it, since a variable
  // set to an empty text is not the same as none.
  std::optional<std::string> OldConfig;
  fs::path Entry;
#endif
};

// Each name runs the full round from no entry back to no entry, so the next one starts fresh.
// AutostartStarts has to undo the quoting that EnableAutostart wrote: one lost or doubled escape
// gives a different path, and the check after enabling fails.
TEST_F(AutostartTest, TheEntryStartsThisProgramFromWhereverItLiesUntilRemoved) {
  // Names a command line would split or expand: each must come back as the same file.
  std::vector<std::string> names = {"kestrova.exe", "Kestrova Programs/kestrova (1).exe",
                                    "$HOME's & #1 100%/kes`trova;x ~.exe", "Zo\xc3\xab/M\xc3\xa9" "dias/kestrova.exe"};
#ifndef _WIN32
  // Windows file names cannot hold a quote, a tab or a line break, and a backslash separates
  // folders there, so these run on other systems only. In an Exec line %f is a field code, so its
  // percent sign has to be escaped to come back as part of the name.
  names.push_back("quote\" back\\slash\ttab/kestrova");
  names.push_back("line\nbreak/%f/kestrova");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path program = Folder / PathFromUtf8(name);
    Touch(program);
    EXPECT_FALSE(AutostartStarts(program));
    EnableAutostart(program);
    EXPECT_TRUE(AutostartStarts(program));
    // Other has the file name kestrova.exe too, so the comparison must cover the whole path and
    // not just the last part.
    EXPECT_FALSE(AutostartStarts(Other));
#ifdef _WIN32
    EXPECT_EQ(RunValue(), L"\"" + program.wstring() + L"\"");
#else
    std::ifstream in(Entry);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With position 0, rfind can match only at the very start of the text, so this checks that the
    // group header comes first.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The line breaks on both sides make each text match a whole line, not the tail of a longer
    // key or the start of a longer value.
    for (const char* line : {"\nType=Application\n", "\nName=Kestrova\n", "\nIcon=io.kestrova.Kestrova\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    // One line per key: a line break in the name is escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
#endif
    DisableAutostart();
    EXPECT_FALSE(AutostartStarts(program));
#ifdef _WIN32
    EXPECT_EQ(RunValue(), L"(none)");
#else
    EXPECT_FALSE(fs::exists(Entry));
#endif
  }
  EXPECT_NO_THROW(DisableAutostart()) << "removing what is not there";
}

// There is one entry for all copies of the program, so two of them cannot be enabled together: the
// copy enabled last takes it over, and the other one then reads as off.
TEST_F(AutostartTest, AnotherCopysEntryIsNotOursAndEnablingReplacesIt) {
  WriteEntryFor(Other);
  EXPECT_FALSE(AutostartStarts(Program));
  EXPECT_TRUE(AutostartStarts(Other));
  EnableAutostart(Program);
  EXPECT_TRUE(AutostartStarts(Program));
  EXPECT_FALSE(AutostartStarts(Other));
  // A program that is gone is nobody's.
  WriteEntryFor(Folder / "gone" / "kestrova.exe");
  EXPECT_FALSE(AutostartStarts(Program));
  // The entry still names the missing program here. Two paths that both lead to no file must not
  // count as the same program.
  EXPECT_FALSE(AutostartStarts({}));
}

#ifdef _WIN32
// The program counts as ours quoted or not, with arguments behind it, and in other letter case,
// since Windows file names ignore case. The unclosed quote is refused although the full path of
// the program follows it.
TEST_F(AutostartTest, RunValuesWrittenByHand) {
  const std::wstring program = Program.wstring();
  const std::wstring other = Other.wstring();
  // Set in this process's own environment, so that the REG_EXPAND_SZ case can reach the program's
  // folder through it. The stored text keeps the variable's name, and the match works only once it
  // is expanded.
  SetEnvironmentVariableW(L"KESTROVA_TEST_BIN", Program.parent_path().wstring().c_str());
  struct TCase {
    const char* Name;
    std::wstring Command;
    DWORD Type;
    bool Ours;
  } cases[] = {
      {"quoted", L"\"" + program + L"\"", REG_SZ, true},
      {"quoted with an argument", L"\"" + program + L"\" --minimised", REG_SZ, true},
      {"unquoted", program, REG_SZ, true},
      {"unquoted with an argument", program + L" -d", REG_SZ, true},
      {"in another case", L"\"" + Folder.wstring() + L"\\BIN\\KESTROVA.EXE\"", REG_SZ, true},
      {"through an environment variable", L"\"%KESTROVA_TEST_BIN%\\kestrova.exe\"", REG_EXPAND_SZ, true},
      {"another copy, unquoted with a space", other, REG_SZ, false},
      {"an unclosed quote", L"\"" + program, REG_SZ, false},
      {"empty", L"", REG_SZ, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetRunValue(c.Command, c.Type);
    EXPECT_EQ(AutostartStarts(Program), c.Ours);
  }
  EXPECT_EQ(AutostartCaption(), "Start with Windows");
}
#else
// An entry is ours when the Exec line of its [Desktop Entry] group leads to Program and no key
// switches it off. Both switched-off cases have a correct Exec, so the extra key alone turns the
// answer. The link case also starts with a comment and uses \r\n line ends, whose \r must not
// stick to the path.
TEST_F(AutostartTest, EntriesWrittenByHand) {
  const std::string program = Program.string();
  const fs::path link = Folder / "link" / "kestrova";
  fs::create_directories(link.parent_path());
  // The link is called kestrova and its target kestrova.exe, so a match has to follow the link to
  // the file rather than compare names.
  fs::create_symlink(Program, link);
  const std::string pathBefore = getenv("PATH") ? getenv("PATH") : "";
  // The search by name has to get past a folder that does not exist and an empty element before it
  // reaches the program's folder.
  setenv("PATH", ("/nonexistent::" + Program.parent_path().string()).c_str(), 1);
  struct TCase {
    const char* Name;
    std::string Text;
    bool Ours;
  } cases[] = {
      {"plain", "[Desktop Entry]\nExec=" + program + "\n", true},
      {"with arguments and spaces around", "[Desktop Entry]\nExec = " + program + " --headless %U\n", true},
      {"quoted", "[Desktop Entry]\nExec=\"" + program + "\" -d\n", true},
      {"by name through PATH", "[Desktop Entry]\nExec=kestrova.exe\n", true},
      {"through a link", "# a comment\r\n[Desktop Entry]\r\nName=K\r\nExec=" + link.string() + "\r\n", true},
      {"switched off by Hidden", "[Desktop Entry]\nExec=" + program + "\nHidden=true\n", false},
      {"switched off for GNOME", "[Desktop Entry]\nExec=" + program + "\nX-GNOME-Autostart-enabled=false\n", false},
      {"Exec only in another group", "[Desktop Entry]\nName=K\n[Desktop Action New]\nExec=" + program + "\n", false},
      {"no Exec", "[Desktop Entry]\nName=K\n", false},
      {"an unclosed quote", "[Desktop Entry]\nExec=\"" + program + "\n", false},
      {"another program by name", "[Desktop Entry]\nExec=sh\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::create_directories(Entry.parent_path());
    // Opening the file this way empties it, so nothing of the previous case remains. The temporary
    // stream closes at the end of the statement, so the text is on file before AutostartStarts
    // reads it.
    std::ofstream(Entry) << c.Text;
    EXPECT_EQ(AutostartStarts(Program), c.Ours);
  }
  // TearDown does not restore PATH. The checks in the loop are EXPECTs, which do not end the test,
  // so a failed case still gets here.
  setenv("PATH", pathBefore.c_str(), 1);
  EXPECT_EQ(AutostartCaption(), "Start with the desktop");
}

TEST_F(AutostartTest, EntriesThatCannotBeWrittenOrRemovedAreReported) {
  // A file where the autostart folder would be.
  fs::create_directories(Folder / "config");
  std::ofstream(Folder / "config" / "autostart") << "in the way";
  try {
    EnableAutostart(Program);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message must name the full path of the entry. The system's reason after the colon is
    // left open, as its wording varies.
    EXPECT_NE(std::string(e.what()).find("The autostart entry " + Entry.string() + " could not be written: "),
              std::string::npos)
        << e.what();
  }
  // Asking answers no where enabling throws: an entry that cannot be reached is treated as one
  // that is not there.
  EXPECT_FALSE(AutostartStarts(Program));

  // A folder with something in it where the entry would be.
  fs::remove(Folder / "config" / "autostart");
  // A folder that is not empty cannot be removed like a file, whatever rights the test runs with,
  // whereas taking away write permission would not stop root.
  fs::create_directories(Entry / "inside");
  try {
    DisableAutostart();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("The autostart entry " + Entry.string() + " could not be removed: "),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(AutostartStarts(Program));

  // Without XDG_CONFIG_HOME the entry goes under HOME; with neither there is no place for it.
  unsetenv("XDG_CONFIG_HOME");
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (Folder / "home").c_str(), 1);
  // Neither home nor .config exists in Folder yet, so the whole chain of folders has to be
  // created. The blocked entry under config plays no part, since XDG_CONFIG_HOME no longer points
  // there.
  EnableAutostart(Program);
  EXPECT_TRUE(fs::exists(Folder / "home" / ".config" / "autostart" / "io.kestrova.Kestrova.desktop"));
  EXPECT_TRUE(AutostartStarts(Program));
  unsetenv("HOME");
  // With no place to look, the question still has an answer, no, but a request to enable cannot be
  // carried out and has to throw.
  EXPECT_FALSE(AutostartStarts(Program));
  EXPECT_THROW(EnableAutostart(Program), std::runtime_error);
  // TearDown brings back XDG_CONFIG_HOME but not HOME, so the test does it here.
  setenv("HOME", home.c_str(), 1);
}
#endif

}  // namespace
}  // namespace kestrova
