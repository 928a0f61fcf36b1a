// Kept apart: Xlib's macros (None, Bool, Status) clash with names elsewhere in the window.
#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kestrova {

bool DisplayAvailable() {
  // Platforms that need no display server.
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string name(platform);
    if (name.starts_with("offscreen") || name.starts_with("minimal") || name.starts_with("vnc")) return true;
  }
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    std::filesystem::path socket(wayland);
    if (socket.is_relative()) {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      socket = std::filesystem::path(runtime ? runtime : "") / socket;
    }
    std::error_code error;
    if (std::filesystem::exists(socket, error)) return true;
  }
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    if (Display* connection = XOpenDisplay(display)) {
      XCloseDisplay(connection);
      return true;
    }
  }
  return false;
}

}  // namespace kestrova
