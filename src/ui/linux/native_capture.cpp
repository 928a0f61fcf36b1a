#include "ui/native_capture.h"

namespace kestrova {

// X11 and Wayland key events carry the keyboard's own key numbers already.
std::unique_ptr<TNativeCapture> MakeNativeCapture() { return nullptr; }

}  // namespace kestrova
