#pragma once
// Starting the desktop window from the program's entry.

#include <string>

#include "system/single_instance.h"
#include "ui/main_window.h"

namespace kestrova {

// Whether a window can be shown: an X11 display that accepts a connection, a Wayland socket, or
// a Qt platform chosen explicitly (QT_QPA_PLATFORM). Without one QApplication would abort.
bool DisplayAvailable();

// Applies the style, creates the window (applying options.SettingsFile when set), and runs the
// event loop until the window is closed. Errors while starting are shown in an error box;
// returns the exit code (1 after such an error). A second start woken through instance brings the
// window to the front.
int RunWindow(int argc, char** argv, const TProgramOptions& options, const TWindowOptions& window,
              TSingleInstance& instance);

// Tells in an error box why the window does not open; returns 1.
int ShowStartProblem(int argc, char** argv, const std::string& text);

}  // namespace kestrova
