#include "ui/window_options.h"

namespace kestrova {

TWindowOptions WindowOptionsFrom(TPreferences* preferences) {
  TWindowOptions window;
  if (preferences) {
    window.StartServer = preferences->Flag(TPreferences::StartServer);
    window.StartMinimised = preferences->Flag(TPreferences::StartMinimised);
    window.CloseToTray = preferences->Flag(TPreferences::CloseToTray);
  }
  window.Preferences = preferences;
  return window;
}

}  // namespace kestrova
