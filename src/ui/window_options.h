#pragma once
// What only the window starts with: its own start-up choices and where the user's choices are
// remembered. What both faces start with is TProgramOptions.

#include <optional>
#include <string>

#include "app/preferences.h"

namespace kestrova {

struct TWindowOptions {
  // Start the server once the window is open; open hidden in the system tray.
  bool StartServer = false;
  bool StartMinimised = false;
  // Closing the window hides it in the tray instead of ending the program.
  bool CloseToTray = false;
  // Where the user's choices are remembered (null: nowhere), and what loading it had to say.
  TPreferences* Preferences = nullptr;
  std::string PreferencesNote;
  // Whether there is a system tray to close to; unset asks the desktop.
  std::optional<bool> TrayAvailable;
};

// The preferences' own start-up choices; the window remembers the user's later choices there
// (null: nowhere).
TWindowOptions WindowOptionsFrom(TPreferences* preferences);

}  // namespace kestrova
