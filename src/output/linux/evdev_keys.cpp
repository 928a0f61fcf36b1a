/*
 * Translates queued keyboard and mouse input into evdev events. Two tables, built once on first
 * use, map plain and extended scan codes to evdev keys, and the same tables yield the list of keys
 * a virtual keyboard declares, so every key that can be sent has been declared.
 * AppendEvdevEvents() looks keys and buttons up and appends to the caller's buffer without
 * clearing it. A lookup result of 0 means no key, and nothing is then appended.
 */
#include "output/linux/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestrova {
namespace {

// Plain and Extended are indexed by scan code, and entries left at 0 have no key. All holds each
// non-zero key of both tables once.
struct TKeyTables {
  std::array<uint16_t, 256> Plain{};
  std::array<uint16_t, 256> Extended{};
  std::vector<uint16_t> All;
};

const TKeyTables& Tables() {
  static const TKeyTables tables = [] {
    TKeyTables t;
    // Scan set 1 codes 0x01-0x53 equal the evdev codes KEY_ESC .. KEY_KPDOT.
    for (uint16_t scan = 0x01; scan <= 0x53; ++scan) t.Plain[scan] = scan;
    // Must follow the loop above, which put evdev 0x45 (KEY_NUMLOCK) here; Num Lock belongs to the
    // extended table.
    t.Plain[0x45] = KEY_PAUSE;
    t.Plain[0x54] = KEY_SYSRQ;  // Alt + Print Screen
    t.Plain[0x56] = KEY_102ND;
    t.Plain[0x57] = KEY_F11;
    t.Plain[0x58] = KEY_F12;
    // Beyond the 104-key board: keypad extras, F13-F24 and the Japanese and Korean keys, with the
    // scan codes Windows reports for them.
    t.Plain[0x59] = KEY_KPEQUAL;
    // Covers 0x64 (F13) to 0x6E (F23). F24 does not follow on at 0x6F but sits at 0x76, so it is
    // set apart.
    for (uint16_t f = 0; f < 11; ++f) t.Plain[0x64 + f] = static_cast<uint16_t>(KEY_F13 + f);
    t.Plain[0x76] = KEY_F24;
    t.Plain[0x70] = KEY_KATAKANAHIRAGANA;
    t.Plain[0x71] = KEY_HANJA;
    t.Plain[0x72] = KEY_HANGEUL;
    t.Plain[0x73] = KEY_RO;
    t.Plain[0x79] = KEY_HENKAN;
    t.Plain[0x7B] = KEY_MUHENKAN;
    t.Plain[0x7D] = KEY_YEN;
    t.Plain[0x7E] = KEY_KPCOMMA;

    auto& e = t.Extended;
    e[0x1C] = KEY_KPENTER;
    e[0x1D] = KEY_RIGHTCTRL;
    e[0x35] = KEY_KPSLASH;
    e[0x37] = KEY_SYSRQ;  // Print Screen
    e[0x38] = KEY_RIGHTALT;
    e[0x45] = KEY_NUMLOCK;
    e[0x46] = KEY_PAUSE;  // Ctrl + Break
    e[0x47] = KEY_HOME;
    e[0x48] = KEY_UP;
    e[0x49] = KEY_PAGEUP;
    e[0x4B] = KEY_LEFT;
    e[0x4D] = KEY_RIGHT;
    e[0x4F] = KEY_END;
    e[0x50] = KEY_DOWN;
    e[0x51] = KEY_PAGEDOWN;
    e[0x52] = KEY_INSERT;
    e[0x53] = KEY_DELETE;
    e[0x5B] = KEY_LEFTMETA;
    e[0x5C] = KEY_RIGHTMETA;
    e[0x5D] = KEY_COMPOSE;
    // Media, volume and browser keys.
    e[0x10] = KEY_PREVIOUSSONG;
    e[0x19] = KEY_NEXTSONG;
    e[0x20] = KEY_MUTE;
    e[0x21] = KEY_CALC;
    e[0x22] = KEY_PLAYPAUSE;
    e[0x24] = KEY_STOPCD;
    e[0x2E] = KEY_VOLUMEDOWN;
    e[0x30] = KEY_VOLUMEUP;
    e[0x32] = KEY_HOMEPAGE;
    e[0x65] = KEY_SEARCH;
    e[0x66] = KEY_BOOKMARKS;
    e[0x67] = KEY_REFRESH;
    e[0x68] = KEY_STOP;
    e[0x69] = KEY_FORWARD;
    e[0x6A] = KEY_BACK;
    e[0x6B] = KEY_COMPUTER;
    e[0x6C] = KEY_MAIL;
    e[0x6D] = KEY_MEDIA;

    // Some keys stand in both tables, such as KEY_SYSRQ (plain 0x54, extended 0x37) and KEY_PAUSE
    // (plain 0x45, extended 0x46), and must be listed once. The size lets any code up to KEY_MAX
    // serve as an index.
    std::array<bool, KEY_MAX + 1> seen{};
    for (const auto* table : {&t.Plain, &t.Extended})
      for (uint16_t key : *table)
        if (key && !seen[key]) {
          seen[key] = true;
          t.All.push_back(key);
        }
    return t;
  }();
  return tables;
}

}  // namespace

uint16_t EvdevKeyOf(uint32_t code) {
  const auto& tables = Tables();
  return IsExtendedCode(code) ? tables.Extended[ScanCodeOf(code)] : tables.Plain[ScanCodeOf(code)];
}

const std::vector<uint16_t>& EvdevKeyCodes() { return Tables().All; }

uint16_t EvdevButtonOf(uint8_t button) {
  switch (button) {
    case 1: return BTN_LEFT;
    case 2: return BTN_RIGHT;
    case 3: return BTN_MIDDLE;
    case 4: return BTN_SIDE;
    case 5: return BTN_EXTRA;
    default: return 0;
  }
}

void AppendEvdevEvents(const TInputEvent& event, std::vector<TEvdevEvent>& out) {
  switch (event.Kind) {
    case TInputEvent::KeyDown:
    case TInputEvent::KeyUp:
      if (uint16_t key = EvdevKeyOf(event.Code))
        out.push_back({EV_KEY, key, event.Kind == TInputEvent::KeyDown ? 1 : 0});
      break;
    case TInputEvent::MouseDown:
    case TInputEvent::MouseUp:
      if (uint16_t button = EvdevButtonOf(event.Button))
        out.push_back({EV_KEY, button, event.Kind == TInputEvent::MouseDown ? 1 : 0});
      break;
    case TInputEvent::MouseWheel: {
      // Buttons 1 and 2 are wheel up and down; the higher numbers are the horizontal wheel, with 3
      // as right.
      bool vertical = event.Button <= 2;
      // Up and right are positive on both systems; down and left turn the amount around.
      int64_t signedAmount = (event.Button == 1 || event.Button == 3) ? int64_t{event.Amount} : -int64_t{event.Amount};
      // The sign was turned in 64 bits because the negative of INT32_MIN does not fit in 32; such
      // a result, 2147483648, is clamped here to 2147483647.
      auto amount = static_cast<int32_t>(std::clamp<int64_t>(signedAmount, INT32_MIN + 1, INT32_MAX));
      if (amount == 0) break;
      out.push_back({EV_REL, static_cast<uint16_t>(vertical ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES), amount});
      // Division rounds toward zero: an amount of -300 gives -300 in high resolution and -2
      // notches, while 60 gives only the high-resolution event.
      if (int32_t notches = amount / 120)
        out.push_back({EV_REL, static_cast<uint16_t>(vertical ? REL_WHEEL : REL_HWHEEL), notches});
      break;
    }
    case TInputEvent::MouseMove:
      if (event.AbsoluteMove) break;
      if (event.X) out.push_back({EV_REL, REL_X, event.X});
      if (event.Y) out.push_back({EV_REL, REL_Y, event.Y});
      break;
  }
}

}  // namespace kestrova
