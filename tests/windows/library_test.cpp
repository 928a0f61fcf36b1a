/*
 * Checks the DLL wrapper and the path joining. Loading must leave the process error mode as it
 * was, a missing optional function must give null, and a missing required one must throw.
 */
#include "output/windows/library.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_libraries.h"

namespace kestrova {
namespace {

using namespace testing_win;

TEST(LibraryTest, LoadingKeepsTheCallersErrorMode) {
  // A non-default mode, so a loader that merely reset the mode to zero would be caught.
  const UINT original = SetErrorMode(SEM_NOGPFAULTERRORBOX);
  // One load succeeds and one fails, because the mode has to be restored on both ways out.
  for (const std::wstring& path : {FakeLibrary(L"vjoy", L"vJoyInterface.dll"), std::wstring(L"no-such-library.dll")}) {
    SCOPED_TRACE(Narrow(path));
    TLibrary library = TLibrary::LoadQuietly(path);
    EXPECT_EQ(static_cast<bool>(library), path.find(L"no-such") == std::wstring::npos);
    EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOGPFAULTERRORBOX));
  }
  SetErrorMode(original);
}

TEST(LibraryTest, RequiredAndOptionalFunctions) {
  TLibrary library = TLibrary::LoadQuietly(FakeLibrary(L"vjoy_no_drivermatch", L"vJoyInterface.dll"));
  ASSERT_TRUE(library);
  BOOL(__cdecl * enabled)() = nullptr;
  library.Required(enabled, "vJoyEnabled");
  EXPECT_NE(enabled, nullptr);
  // Starts as a non-null dummy that is not called, so a null afterwards proves that Optional wrote
  // it.
  BOOL(__cdecl * driverMatch)(WORD*, WORD*) = reinterpret_cast<BOOL(__cdecl*)(WORD*, WORD*)>(1);
  library.Optional(driverMatch, "DriverMatch");
  EXPECT_EQ(driverMatch, nullptr);
  try {
    library.Required(driverMatch, "DriverMatch");
    FAIL() << "a missing required function must throw";
  } catch (const std::runtime_error& error) {
    // 127 is the Windows code for a procedure that was not found.
    EXPECT_STREQ(error.what(), "Error 127: Failed to get the address of the DriverMatch function.");
  }
}

TEST(LibraryTest, JoinPathUsesSingleBackslashes) {
  EXPECT_EQ(JoinPath(L"C:\\Program Files", {L"vJoy", L"x64", L"a.dll"}), L"C:\\Program Files\\vJoy\\x64\\a.dll");
  EXPECT_EQ(JoinPath(L"D:\\", {L"vJoy"}), L"D:\\vJoy");
  EXPECT_EQ(JoinPath(L"", {L"a.dll"}), L"a.dll");
}

}  // namespace
}  // namespace kestrova
