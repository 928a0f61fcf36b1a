/*
 * Checks where TWinVJoyApi looks for vJoyInterface.dll and what TVJoy then asks of it. The search
 * tests lay out fake copies, environment variables and registry entries, and look at the candidate
 * list or the path that was loaded. The device tests pick the fake's behaviour with
 * KESTROVA_FAKE_VJOY and compare its log of calls, from the first question to giving the device
 * back. All of this has to be in place before Load, and the scoped helpers undo it afterwards. The
 * registry tests write below HKEY_LOCAL_MACHINE, so they need the rights for that.
 */
#include "output/windows/win_vjoy_api.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <stdexcept>

#include "fake_libraries.h"

namespace kestrova {
namespace {

using namespace testing_win;
using TLines = std::vector<std::string>;

// The size is compared first because the subtraction would wrap round for a text shorter than the
// tail.
bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A Program Files folder of the test's own, holding the vJoy copies the test puts there.
struct TProgramFiles {
  // Has to stay declared before Env, which is initialised from its path; in the reverse order of
  // destruction the variable is restored before the folder goes.
  TTempFolder Folder;
  TScopedEnv Env{L"ProgramW6432", Folder.Path.c_str()};
  void Put(const wchar_t* variant, const wchar_t* relative) const {
    Folder.Place(FakeLibrary(variant, L"vJoyInterface.dll"), relative);
  }
};

// vJoy's uninstall entry with InstallLocation set in one registry view, removed at the end.
class TScopedVJoyEntry {
 public:
  TScopedVJoyEntry(const std::wstring& location, REGSAM view) : View(view) {
    HKEY key = nullptr;
    Created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE | View, nullptr, &key, nullptr) ==
              ERROR_SUCCESS;
    if (!Created) return;
    // A REG_SZ size is in bytes and includes the terminating null: a location of 14 characters is
    // stored as 30 bytes.
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                   static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~TScopedVJoyEntry() {
    // The same view as at creation: the 32-bit and 64-bit views of this key are separate, so
    // another one would leave the entry behind.
    if (Created) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, View, 0);
  }
  TScopedVJoyEntry(const TScopedVJoyEntry&) = delete;
  TScopedVJoyEntry& operator=(const TScopedVJoyEntry&) = delete;
  // False when the key could not be written, for example without administrator rights; the tests
  // assert it before they rely on the entry.
  bool Created = false;

 private:
  static constexpr const wchar_t* kKey =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{8E31F76F-74C3-47F1-9550-E041EEDC5FBB}_is1";
  REGSAM View;
};

TEST(WinVJoyApiTest, CandidatesFollowProgramW6432ThenTheProgramsFolder) {
  TScopedEnv env(L"ProgramW6432", L"D:\\Programs\\");
  const auto candidates = TWinVJoyApi::Candidates();
  // Two places under Program Files and one beside the program; a registered vJoy would put two
  // more in front. The trailing backslash of the variable must not be doubled.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], L"D:\\Programs\\vJoy\\x64\\vJoyInterface.dll");
  EXPECT_EQ(candidates[1], L"D:\\Programs\\vJoy\\vJoyInterface.dll");
  EXPECT_EQ(candidates[2], ExeFolder() + L"\\vJoyInterface.dll");
}

TEST(WinVJoyApiTest, TheRegisteredInstallFolderComesFirst) {
  TScopedEnv env(L"ProgramW6432", L"D:\\Programs");
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    SCOPED_TRACE(view);
    TScopedVJoyEntry entry(L"E:\\Tools\\vJoy\\", view);
    ASSERT_TRUE(entry.Created);
    // The entry of the previous round is gone by now, so one folder is found, with its trailing
    // backslash removed.
    EXPECT_EQ(TWinVJoyApi::RegisteredFolders(), std::vector<std::wstring>{L"E:\\Tools\\vJoy"});
    const auto candidates = TWinVJoyApi::Candidates();
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[0], L"E:\\Tools\\vJoy\\x64\\vJoyInterface.dll");
    EXPECT_EQ(candidates[1], L"E:\\Tools\\vJoy\\vJoyInterface.dll");
    EXPECT_EQ(candidates[2], L"D:\\Programs\\vJoy\\x64\\vJoyInterface.dll");
  }
  EXPECT_TRUE(TWinVJoyApi::RegisteredFolders().empty());
}

TEST(WinVJoyApiTest, LoadsFromTheRegisteredInstallFolder) {
  // Points ProgramW6432 at an empty folder, so that the registered copy is the one to be found
  // even where a real vJoy is installed.
  TProgramFiles empty;
  TTempFolder install;
  install.Place(FakeLibrary(L"vjoy", L"vJoyInterface.dll"), L"x64\\vJoyInterface.dll");
  TScopedVJoyEntry entry(install.Path, KEY_WOW64_64KEY);
  ASSERT_TRUE(entry.Created);
  auto api = TWinVJoyApi::Load();
  ASSERT_NE(api, nullptr);
  EXPECT_TRUE(EndsWith(api->LibraryPath(), install.Path + L"\\x64\\vJoyInterface.dll")) << Narrow(api->LibraryPath());
}

TEST(WinVJoyApiTest, WithoutProgramW6432TheSystemFolderIsUsed) {
  TScopedEnv env(L"ProgramW6432", nullptr);
  wchar_t system[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, system)));
  EXPECT_EQ(TWinVJoyApi::ProgramFilesFolder(), std::wstring(system));
  EXPECT_EQ(TWinVJoyApi::Candidates()[0], std::wstring(system) + L"\\vJoy\\x64\\vJoyInterface.dll");
}

TEST(WinVJoyApiTest, TheX64CopyWinsOverTheVJoyFolder) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy", L"vJoy\\x64\\vJoyInterface.dll");
  programFiles.Put(L"vjoy_no_setaxis", L"vJoy\\vJoyInterface.dll");  // would fail if it were taken
  auto api = TWinVJoyApi::Load();
  ASSERT_NE(api, nullptr);
  EXPECT_TRUE(EndsWith(api->LibraryPath(), L"\\vJoy\\x64\\vJoyInterface.dll")) << Narrow(api->LibraryPath());
}

TEST(WinVJoyApiTest, TheVJoyFolderButNeverTheSearchOrder) {
  {
    TProgramFiles programFiles;
    programFiles.Put(L"vjoy", L"vJoy\\vJoyInterface.dll");
    auto api = TWinVJoyApi::Load();
    ASSERT_NE(api, nullptr);
    EXPECT_TRUE(EndsWith(api->LibraryPath(), programFiles.Folder.Path + L"\\vJoy\\vJoyInterface.dll"));
  }
  {
    // A copy that only the system's search order (here its DLL folder; the current folder alike)
    // would find is not taken.
    TProgramFiles empty;
    TScopedDllFolder search(FakeFolder(L"vjoy"));
    EXPECT_EQ(TWinVJoyApi::Load(), nullptr);
  }
}

TEST(WinVJoyApiTest, NoLibraryMeansNoVJoyAndNoError) {
  TProgramFiles empty;
  EXPECT_EQ(TWinVJoyApi::Load(), nullptr);
  TVJoy vjoy(TWinVJoyApi::Load());
  EXPECT_FALSE(vjoy.Loaded());
  EXPECT_FALSE(vjoy.Enabled());
}

TEST(WinVJoyApiTest, AMissingFunctionStopsWithTheExactMessage) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy_no_setaxis", L"vJoy\\x64\\vJoyInterface.dll");
  try {
    TWinVJoyApi::Load();
    FAIL() << "a library without SetAxis must not load";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Error 127: Failed to get the address of the SetAxis function.");
  }
}

TEST(WinVJoyApiTest, DriverMatchIsOptional) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy_no_drivermatch", L"vJoy\\x64\\vJoyInterface.dll");
  TFakeLog log;
  TVJoy vjoy(TWinVJoyApi::Load());
  EXPECT_TRUE(vjoy.Enabled());
  EXPECT_EQ(vjoy.DeviceId(), 1u);
}

TEST(WinVJoyApiTest, BusyDevicesAreSkippedAndTheDeviceIsGivenBack) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy", L"vJoy\\x64\\vJoyInterface.dll");
  TFakeLog log;
  TScopedEnv scenario(L"KESTROVA_FAKE_VJOY", L"busy=1,2;buttons=16;cont=0;disc=2;axes=48,53");
  {
    auto api = TWinVJoyApi::Load();
    ASSERT_NE(api, nullptr);
    TWinVJoyApi* raw = api.get();
    TVJoy vjoy(std::move(api));
    EXPECT_EQ(vjoy.DeviceId(), 3u);
    EXPECT_NE(raw->HiddenWindow(), nullptr);
    // Devices are asked in order until one is free: 1 and 2 are busy, so 3 is acquired, and 4 is
    // not asked.
    EXPECT_EQ(log.Lines(), (TLines{"vJoyEnabled", "GetVJDStatus 1", "GetVJDStatus 2", "GetVJDStatus 3", "AcquireVJD 3",
                                   "ResetAll"}));
    log.Clear();
    // The questions of the menu and the calls of an update reach the library with their arguments.
    EXPECT_EQ(vjoy.ButtonCount(), 16);
    EXPECT_EQ(vjoy.DiscreteHatCount(), 2);
    EXPECT_TRUE(vjoy.AxisExists(53));
    EXPECT_FALSE(vjoy.AxisExists(49));
    int32_t minimum = -1, maximum = -1;
    EXPECT_TRUE(vjoy.AxisRange(53, minimum, maximum));
    EXPECT_EQ(maximum, 32767);
    // The low byte of the code is the button number: 0x1010 is button 16, and 0x1080 further down
    // is 128.
    vjoy.SetButton(true, 0x1010);
    vjoy.SetAxisValue(-12345, 0x35);
    vjoy.SetDiscreteHat(8, 2);
    vjoy.SetContinuousHat(3, 4);
    vjoy.SendReport();
    // In the calls that set something the value comes first, then device 3, then the control: hat
    // set 8 (west) becomes 3, and set 3 (north and east) becomes 4500 hundredths of a degree. The
    // continuous hat is sent although the scenario has cont=0.
    EXPECT_EQ(log.Lines(), (TLines{"GetVJDButtonNumber 3", "GetVJDDiscPovNumber 3", "GetVJDAxisExist 3 53",
                                   "GetVJDAxisExist 3 49", "GetVJDAxisMin 3 53", "GetVJDAxisMax 3 53", "SetBtn 1 3 16",
                                   "SetAxis -12345 3 53", "SetDiscPov 3 3 2", "SetContPov 4500 3 4"}));
    log.Clear();
    // A held button is set again with every update and let go once; axes and hats go when set.
    vjoy.SetButton(true, 0x1080);
    vjoy.SendReport();
    vjoy.SetButton(false, 0x1010);
    vjoy.SetButton(false, 0x1080);
    vjoy.SendReport();
    vjoy.SendReport();
    // The first two lines are from the first report, the releases from the second; the third adds
    // nothing.
    EXPECT_EQ(log.Lines(), (TLines{"SetBtn 1 3 16", "SetBtn 1 3 128", "SetBtn 0 3 16", "SetBtn 0 3 128"}));
    log.Clear();
  }
  // Destruction: the device goes back, then the library's window is closed on its named thread.
  EXPECT_EQ(log.Lines(), (TLines{"RelinquishVJD 3", "WM_CLOSE thread=vJoy DLL"}));
}

TEST(WinVJoyApiTest, DisabledDriverTakesNoDevice) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy", L"vJoy\\x64\\vJoyInterface.dll");
  TFakeLog log;
  TScopedEnv scenario(L"KESTROVA_FAKE_VJOY", L"enabled=0;window=0");
  {
    TVJoy vjoy(TWinVJoyApi::Load());
    EXPECT_TRUE(vjoy.Loaded());
    EXPECT_FALSE(vjoy.Enabled());
    EXPECT_EQ(vjoy.DeviceId(), 0u);
  }
  // RelinquishVJD is called even though no device was taken, with 0 as the id; window=0 is why no
  // WM_CLOSE follows.
  EXPECT_EQ(log.Lines(), (TLines{"vJoyEnabled", "RelinquishVJD 0"}));
}

TEST(WinVJoyApiTest, HatDirectionsBecomeVJoysHatValues) {
  TProgramFiles programFiles;
  programFiles.Put(L"vjoy", L"vJoy\\x64\\vJoyInterface.dll");
  TFakeLog log;
  TScopedEnv scenario(L"KESTROVA_FAKE_VJOY", L"window=0");
  TVJoy vjoy(TWinVJoyApi::Load());
  ASSERT_EQ(vjoy.DeviceId(), 1u);
  // Direction sets: N = 1, E = 2, S = 4, W = 8.
  struct TCase {
    uint8_t Set;
    const char* Discrete;    // SetDiscPov's value: priority N, E, S, W
    const char* Continuous;  // SetContPov's, in hundredths of a degree; null: not sent
  };
  // A diagonal falls to its first direction in the priority for a discrete hat: 12 is south and
  // west, so 2 for south, but 22500 when continuous. Sets with opposites, such as 5, have no
  // angle, so no continuous value is sent. The 4294967295 is 0xFFFFFFFF, centred.
  const TCase cases[] = {
      {0, "-1", "4294967295"}, {1, "0", "0"},      {3, "0", "4500"},  {2, "1", "9000"},  {6, "1", "13500"},
      {4, "2", "18000"},       {12, "2", "22500"}, {8, "3", "27000"}, {9, "0", "31500"}, {5, "0", nullptr},
      {10, "1", nullptr},      {7, "0", nullptr},  {15, "0", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Set));
    log.Clear();
    vjoy.SetDiscreteHat(c.Set, 1);
    vjoy.SetContinuousHat(c.Set, 4);
    vjoy.SendReport();
    TLines expected{std::string("SetDiscPov ") + c.Discrete + " 1 1"};
    if (c.Continuous) expected.push_back(std::string("SetContPov ") + c.Continuous + " 1 4");
    EXPECT_EQ(log.Lines(), expected);
  }
  for (int d = 0; d <= static_cast<int>(THatDirection::Centred); ++d) {
    const auto direction = static_cast<THatDirection>(d);
    SCOPED_TRACE(HatDirectionName(direction));
    // Directions count clockwise in steps of 45 degrees from 0, with Centred last: 3 gives 13500.
    EXPECT_EQ(ContinuousPovValue(direction), direction == THatDirection::Centred ? 0xFFFFFFFFu : 4500u * d);
    const bool diagonal = d % 2 == 1 && direction != THatDirection::Centred;
    // Unlike SetDiscreteHat with its priority, this conversion gives -1 for a diagonal; the even
    // values are halved, so 6 becomes 3.
    EXPECT_EQ(DiscretePovValue(direction), direction == THatDirection::Centred || diagonal ? -1 : d / 2);
  }
}

}  // namespace
}  // namespace kestrova
