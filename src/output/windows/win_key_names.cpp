#include "output/windows/win_key_names.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace kestrova {

namespace {

constexpr LANGID kEnglishUnitedStates = 1033;
constexpr int kNameCharacters = 512;

std::vector<HKL> LoadedLayouts() {
  const int count = GetKeyboardLayoutList(0, nullptr);
  std::vector<HKL> layouts(count > 0 ? count : 0);
  if (count > 0) layouts.resize(GetKeyboardLayoutList(count, layouts.data()));
  return layouts;
}

std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
  return result;
}

}  // namespace

TWinKeyNames::TWinKeyNames() {
  wchar_t id[KL_NAMELENGTH];
  std::swprintf(id, KL_NAMELENGTH, L"%08X", static_cast<unsigned>(kEnglishUnitedStates));
  HKL user = GetKeyboardLayout(0);
  const std::vector<HKL> before = LoadedLayouts();
  // Loading may activate the layout; the user's comes back right after.
  HKL loaded = LoadKeyboardLayoutW(id, KLF_NOTELLSHELL);
  if (user) ActivateKeyboardLayout(user, 0);
  if (loaded) {
    NameLayout = loaded;
    // A layout the user had loaded stays loaded after us.
    Unload = std::find(before.begin(), before.end(), loaded) == before.end();
  } else {
    NameLayout = user;
  }
}

TWinKeyNames::~TWinKeyNames() {
  if (Unload && NameLayout) UnloadKeyboardLayout(NameLayout);
}

std::string TWinKeyNames::KeyName(AssignmentCode code) const {
  HKL previous = ActivateKeyboardLayout(NameLayout, KLF_SETFORPROCESS);
  wchar_t name[kNameCharacters] = {};
  const int length = GetKeyNameTextW(static_cast<LONG>(code), name, kNameCharacters);
  if (previous) ActivateKeyboardLayout(previous, KLF_SETFORPROCESS);
  // Some systems count a terminating zero in the length; a name ends at its first zero.
  return Utf8(name, static_cast<int>(wcsnlen(name, length > 0 ? length : 0)));
}

}  // namespace kestrova
