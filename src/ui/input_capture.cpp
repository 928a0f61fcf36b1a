/*
 * Turns key presses, mouse button presses and wheel turns into assignment codes while a capture is
 * active. StartCapture puts an event filter on the application object and also tries a native
 * reader, if the platform supplies one. When that reader runs, it delivers the codes, and
 * eventFilter goes on swallowing the window's events while FromWindow drops their codes, so one
 * input is not reported twice. Both paths end in the Captured signal, and neither ends the
 * capture: whoever receives the code has to call StopCapture.
 */
#include "ui/input_capture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <unordered_map>

#include "mapping/key_capture.h"
#include "ui/native_capture.h"

namespace kestrova {

namespace {

// Qt keys of a US keyboard to scan codes, for key events that carry no native key number.
AssignmentCode QtKeyCode(int key, bool keypad) {
  using codes::Key;
  // Built once, at the first call. Qt's letter keys have the values of the upper-case ASCII
  // letters, so the characters of a row serve as map keys, and scan codes rise by one along a row:
  // E, third in the first row, gets 0x10 + 2 = 0x12.
  static const std::unordered_map<int, AssignmentCode> main = [] {
    std::unordered_map<int, AssignmentCode> m;
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint8_t starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i) m[rows[r][i]] = Key(static_cast<uint8_t>(starts[r] + i));
    // Keys 1 to 9 run from 0x02 to 0x0A; 0 sits to the right of 9, so it cannot come from the same
    // formula.
    for (int d = 1; d <= 9; ++d) m[Qt::Key_0 + d] = Key(static_cast<uint8_t>(0x01 + d));
    m[Qt::Key_0] = Key(0x0B);
    for (int f = 0; f < 10; ++f) m[Qt::Key_F1 + f] = Key(static_cast<uint8_t>(0x3B + f));
    m[Qt::Key_F11] = Key(0x57);
    m[Qt::Key_F12] = Key(0x58);
    // The flag keeps keys with the same number apart: Up is 0x48 with it, while keypad 8 in the
    // table below is 0x48 without it.
    const std::pair<int, AssignmentCode> others[] = {
        {Qt::Key_Escape, Key(0x01)},         {Qt::Key_Minus, Key(0x0C)},          {Qt::Key_Equal, Key(0x0D)},
        {Qt::Key_Backspace, Key(0x0E)},      {Qt::Key_Tab, Key(0x0F)},            {Qt::Key_BracketLeft, Key(0x1A)},
        {Qt::Key_BracketRight, Key(0x1B)},   {Qt::Key_Return, Key(0x1C)},         {Qt::Key_Control, Key(0x1D)},
        {Qt::Key_Semicolon, Key(0x27)},      {Qt::Key_Apostrophe, Key(0x28)},     {Qt::Key_QuoteLeft, Key(0x29)},
        {Qt::Key_Shift, Key(0x2A)},          {Qt::Key_Backslash, Key(0x2B)},      {Qt::Key_Comma, Key(0x33)},
        {Qt::Key_Period, Key(0x34)},         {Qt::Key_Slash, Key(0x35)},          {Qt::Key_Alt, Key(0x38)},
        {Qt::Key_Space, Key(0x39)},          {Qt::Key_CapsLock, Key(0x3A)},       {Qt::Key_NumLock, Key(0x45, true)},
        {Qt::Key_ScrollLock, Key(0x46)},     {Qt::Key_Pause, Key(0x45)},          {Qt::Key_Print, Key(0x37, true)},
        {Qt::Key_Home, Key(0x47, true)},     {Qt::Key_Up, Key(0x48, true)},       {Qt::Key_PageUp, Key(0x49, true)},
        {Qt::Key_Left, Key(0x4B, true)},     {Qt::Key_Right, Key(0x4D, true)},    {Qt::Key_End, Key(0x4F, true)},
        {Qt::Key_Down, Key(0x50, true)},     {Qt::Key_PageDown, Key(0x51, true)}, {Qt::Key_Insert, Key(0x52, true)},
        {Qt::Key_Delete, Key(0x53, true)},   {Qt::Key_Meta, Key(0x5B, true)},     {Qt::Key_Menu, Key(0x5D, true)},
        {Qt::Key_AltGr, Key(0x38, true)},    {Qt::Key_Enter, Key(0x1C, true)},
    };
    for (const auto& [k, code] : others) m[k] = code;
    return m;
  }();
  // Qt reports a keypad digit with the same key value as the one in the main row, so the keypad
  // needs a table of its own.
  static const std::unordered_map<int, AssignmentCode> pad = [] {
    std::unordered_map<int, AssignmentCode> m;
    const uint8_t digits[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int d = 0; d <= 9; ++d) m[Qt::Key_0 + d] = Key(digits[d]);
    m[Qt::Key_Asterisk] = Key(0x37);
    m[Qt::Key_Minus] = Key(0x4A);
    m[Qt::Key_Plus] = Key(0x4E);
    m[Qt::Key_Period] = Key(0x53);
    m[Qt::Key_Slash] = Key(0x35, true);
    m[Qt::Key_Enter] = Key(0x1C, true);
    return m;
  }();
  // A keypad key that pad does not list, such as Qt::Key_Home, falls back to the main table.
  if (keypad) {
    auto it = pad.find(key);
    if (it != pad.end()) return it->second;
  }
  auto it = main.find(key);
  return it == main.end() ? codes::None : it->second;
}

// On these platforms Qt's native scan code is an X11 keycode, the only kind that KeyEventCode
// converts. The prefix test also takes in variants such as "wayland-egl".
bool NativeKeycodesAreX11() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

TInputCapture::TInputCapture(QObject* parent) : QObject(parent) {}

TInputCapture::~TInputCapture() { StopCapture(); }  // before Native goes

// Does nothing during a running capture, so the filter and the native reader are started once per
// capture.
void TInputCapture::StartCapture() {
  if (Active) return;
  Active = true;
  QCoreApplication::instance()->installEventFilter(this);
  // Kept for later captures; where the platform has no reader this stays null and the window's
  // events supply the codes.
  if (!Native) Native = MakeNativeCapture();
  auto* window = qobject_cast<QWidget*>(parent());
  // Without a widget as parent, or when Start returns false, NativeActive stays false and
  // FromWindow reports the codes instead.
  NativeActive = Native && window &&
                 Native->Start(*window, [this](AssignmentCode code) {
                   // Drops a code that arrives once StopCapture has cleared Active.
                   if (Active) emit Captured(code);
                 });
}

// May be called at any time, also from a slot of Captured or with no capture running.
void TInputCapture::StopCapture() {
  if (!Active) return;
  Active = false;
  if (NativeActive) Native->Stop();
  NativeActive = false;
  // The application object may already be gone when the destructor calls this.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

AssignmentCode TInputCapture::KeyEventCode(const QKeyEvent& event) {
  if (event.nativeScanCode() != 0 && NativeKeycodesAreX11())
    return CapturedEvdevKey(EvdevKeyOfX11Keycode(event.nativeScanCode()));
  // The keypad flag decides between the tables: Qt::Key_7 gives 0x47 with it and 0x08 without.
  return QtKeyCode(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

void TInputCapture::FromWindow(AssignmentCode code) {
  // Where the system reads the input itself, its messages are only kept from the window.
  if (!NativeActive && code != codes::None) emit Captured(code);
}

bool TInputCapture::eventFilter(QObject* watched, QEvent* event) {
  if (!Active) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Any key ends the capture; a key without a code is swallowed and the wait goes on.
      const AssignmentCode code = KeyEventCode(*static_cast<QKeyEvent*>(event));
      FromWindow(code);
      return true;
    }
    // A release carries no code, but it is still kept from the window, for example that of a key
    // already down when the capture began.
    case QEvent::KeyRelease:
      return true;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click instead of a press, so both
    // count as a press here.
    case QEvent::MouseButtonDblClick: {
      int button = 0;
      switch (static_cast<QMouseEvent*>(event)->button()) {
        case Qt::LeftButton: button = 1; break;
        case Qt::RightButton: button = 2; break;
        case Qt::MiddleButton: button = 3; break;
        case Qt::BackButton: button = 4; break;
        case Qt::ForwardButton: button = 5; break;
        default: break;
      }
      FromWindow(CapturedMouseButton(button));
      return true;
    }
    // The vertical part wins when both are present: a delta of (-120, 0) is passed on as
    // horizontal 120, but (-120, 120) as vertical 120.
    case QEvent::Wheel: {
      const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
      // Qt counts a turn to the left as positive x; the code's sense is positive to the right.
      if (delta.y() == 0 && delta.x() != 0)
        FromWindow(CapturedWheel(true, -delta.x()));
      else
        FromWindow(CapturedWheel(false, delta.y()));
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace kestrova
