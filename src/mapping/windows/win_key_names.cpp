#include "mapping/windows/win_key_names.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "system/windows/wide_text.h"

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
  return Utf8FromWide(std::wstring_view(name, wcsnlen(name, length > 0 ? static_cast<size_t>(length) : 0)));
}

}  // namespace kestrova
