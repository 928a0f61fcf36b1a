/*
 * Turns an update's queued input events into XTEST requests on its own X connection. The
 * constructor opens the display, checks for the extension and reads the server's keycode range,
 * which Inject uses to filter keys. Inject maps each event to X numbers, leaves wheel turns to
 * Wheel, and flushes once after the last event.
 */
#include "output/linux/xtest_input_simulation.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

#include "output/linux/evdev_keys.h"

namespace kestrova {

namespace {
// An X keycode is the evdev key code plus 8.
constexpr int XKeycodeOffset = 8;
}  // namespace

TXDisplay::TXDisplay(const std::string& name) {
  Handle = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!Handle) {
    std::string shown = name.empty() ? "(DISPLAY not set)" : name;
    // XDisplayName(nullptr) gives the name XOpenDisplay tried, so the error can show it.
    if (name.empty())
      if (const char* env = XDisplayName(nullptr); env && *env) shown = env;
    throw std::runtime_error("Cannot open the X display " + shown);
  }
}

TXDisplay::~TXDisplay() {
  if (Handle) XCloseDisplay(Handle);
}

TXTestInputSimulation::TXTestInputSimulation(const std::string& displayName) : XDisplay(displayName) {
  int eventBase, errorBase, major, minor;
  // A throw here still closes the connection: the XDisplay member is already built, so its
  // destructor runs.
  if (!XTestQueryExtension(XDisplay.Get(), &eventBase, &errorBase, &major, &minor))
    throw std::runtime_error("The X display " + std::string(DisplayString(XDisplay.Get())) +
                             " has no XTEST extension");
  XDisplayKeycodes(XDisplay.Get(), &MinKeycode, &MaxKeycode);
}

// X numbers the middle button 2 and the right one 3; 4 to 7 turn the wheel, so back and forward
// start at 8.
unsigned XButtonOf(uint8_t button) {
  switch (button) {
    case 1: return 1;  // left
    case 2: return 3;  // right
    case 3: return 2;  // middle
    case 4: return 8;  // back
    case 5: return 9;  // forward
    default: return 0;
  }
}

unsigned XWheelButtonOf(uint8_t direction) {
  switch (direction) {
    case 1: return 4;
    case 2: return 5;
    case 3: return 7;
    case 4: return 6;
    default: return 0;
  }
}

void TXTestInputSimulation::Wheel(uint8_t direction, int32_t amount) {
  // One click of the wheel button per whole notch of 120; a negative amount turns the other way.
  int64_t notches = amount / 120;
  // Direction 1 with amount -240 gives -2 notches, which becomes direction 2 with 2 notches: two
  // clicks of button 5.
  if (notches < 0) {
    static const uint8_t opposite[] = {0, 2, 1, 4, 3};
    direction = opposite[direction];
    notches = -notches;
  }
  unsigned button = XWheelButtonOf(direction);
  // At most 100 clicks go out per event, however large the amount.
  for (int64_t i = 0; i < notches && i < 100; ++i) {
    XTestFakeButtonEvent(XDisplay.Get(), button, True, CurrentTime);
    XTestFakeButtonEvent(XDisplay.Get(), button, False, CurrentTime);
  }
}

void TXTestInputSimulation::Inject(const std::vector<TInputEvent>& events) {
  if (events.empty()) return;
  Display* display = XDisplay.Get();
  for (const TInputEvent& e : events) {
    switch (e.Kind) {
      case TInputEvent::KeyDown:
      case TInputEvent::KeyUp: {
        uint16_t key = EvdevKeyOf(e.Code);
        int keycode = key + XKeycodeOffset;
        // Key 0 is skipped, and so are keycodes outside the server's range. Evdev key 30 is sent
        // as keycode 38.
        if (key && keycode >= MinKeycode && keycode <= MaxKeycode)
          XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), e.Kind == TInputEvent::KeyDown, CurrentTime);
        break;
      }
      case TInputEvent::MouseDown:
      case TInputEvent::MouseUp:
        XTestFakeButtonEvent(display, XButtonOf(e.Button), e.Kind == TInputEvent::MouseDown, CurrentTime);
        break;
      case TInputEvent::MouseWheel:
        Wheel(e.Button, e.Amount);
        break;
      case TInputEvent::MouseMove:
        if (e.AbsoluteMove) {
          // Absolute moves are given in 0..65535 across the screen.
          int screen = DefaultScreen(display);
          // The product is taken in 64 bits so that it cannot overflow. On a width of 1920, 32768
          // gives 960 and 65535 gives 1919, the last pixel.
          int x = static_cast<int>(int64_t{e.X} * DisplayWidth(display, screen) / 65536);
          int y = static_cast<int>(int64_t{e.Y} * DisplayHeight(display, screen) / 65536);
          XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        } else {
          XTestFakeRelativeMotionEvent(display, e.X, e.Y, CurrentTime);
        }
        break;
    }
  }
  XFlush(display);
  ++Flushes;
}

}  // namespace kestrova
