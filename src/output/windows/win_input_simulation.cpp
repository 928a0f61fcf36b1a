#include "output/windows/win_input_simulation.h"

#include "system/error_report.h"
#include "output/queued_input_simulation.h"

namespace kestrova {

namespace {

// Both X buttons share the same down and up flags; only Data tells them apart.
struct TButtonFlags {
  DWORD Down, Up, Data;
};
constexpr TButtonFlags kButtons[5] = {
    {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0},
    {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0},
    {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1},
    {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON2},
};

INPUT MouseRecord(DWORD flags, DWORD data) {
  INPUT record{};
  record.type = INPUT_MOUSE;
  record.mi.dwFlags = flags;
  record.mi.mouseData = data;
  return record;
}

}  // namespace

// Code 0 queues nothing. The low 16 bits of the code are not used: 0x001E0041 is sent as scan code
// 0x1E.
void TWinInputSimulation::Key(uint32_t code, DWORD flags) {
  if (code == 0) return;
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = 0;
  record.ki.wScan = static_cast<WORD>(code >> 16);  // bits 16-31, the extended bit included
  record.ki.dwFlags = flags | (IsExtendedCode(code) ? KEYEVENTF_EXTENDEDKEY : 0);
  Queue.push_back(record);
}

void TWinInputSimulation::KeyDown(uint32_t code) { Key(code, KEYEVENTF_SCANCODE); }
void TWinInputSimulation::KeyUp(uint32_t code) { Key(code, KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP); }

void TWinInputSimulation::Mouse(uint8_t button, bool down) {
  // Buttons count from 1. Button 0 wraps round to 255, so the single upper check rejects it too.
  const uint8_t index = static_cast<uint8_t>(button - 1);
  if (index > 4) return;
  const TButtonFlags& flags = kButtons[index];
  Queue.push_back(MouseRecord(down ? flags.Down : flags.Up, flags.Data));
}

void TWinInputSimulation::MouseDown(uint8_t button) { Mouse(button, true); }
void TWinInputSimulation::MouseUp(uint8_t button) { Mouse(button, false); }

// Directions 1 and 2 turn the vertical wheel, 3 and 4 the horizontal one; any other value is
// ignored.
void TWinInputSimulation::MouseWheel(uint8_t direction, int32_t amount) {
  if (direction < 1 || direction > 4) return;
  const DWORD flags = direction <= 2 ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL;
  const uint32_t magnitude = static_cast<uint32_t>(amount);
  // Negates in unsigned arithmetic, which is defined for every amount: 120 in direction 2 becomes
  // 0xFFFFFF88, which Windows reads as -120.
  const DWORD data = (direction == 1 || direction == 3) ? magnitude : 0u - magnitude;  // down and left negative
  Queue.push_back(MouseRecord(flags, data));
}

// A relative move is an offset. With MOUSEEVENTF_ABSOLUTE Windows reads the values as positions
// from 0 to 65535, so the caller must already have scaled them.
void TWinInputSimulation::MouseMove(float x, float y, bool absolute) {
  INPUT record = MouseRecord(absolute ? (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE) : MOUSEEVENTF_MOVE, 0);
  record.mi.dx = TruncateCoordinate(x);
  record.mi.dy = TruncateCoordinate(y);
  Queue.push_back(record);
}

void TWinInputSimulation::SendQueue() {
  // Events the system refuses are dropped; the queue is emptied either way.
  if (!Queue.empty()) {
    const UINT asked = static_cast<UINT>(Queue.size());
    // SendInput returns how many events it inserted, which is the only sign of a refusal used
    // here.
    const UINT injected = Send(asked, Queue.data(), static_cast<int>(sizeof(INPUT)));
    if (injected < asked) {
      if (OnRefused)
        OnRefused(RefusedInputMessage);
      else
        ErrorReporter.Report(RefusedInputMessage);
    }
  }
  // Without this the same events would be injected again by the next SendQueue.
  ClearQueue();
}

}  // namespace kestrova
