/*
 * Checks the translation of keyboard codes and mouse events into Linux evdev events. A table of
 * chosen scan codes pins single keys, and a sweep over the scan codes then compares the injection
 * table with the table of key names, so that the two cannot drift apart. The mouse test collects
 * the events that one input event expands to and compares them in order, including the cases that
 * yield fewer events or none.
 */
#include "output/linux/evdev_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <vector>

#include "mapping/assignment_code.h"
#include "mapping/us_key_names.h"

namespace kestrova {
namespace {

// The extended flag is part of a key's identity: scan code 0x1C is Enter without it and keypad
// Enter with it, and 0x45 is Pause without it and Num Lock with it. A code without a key must give
// 0.
TEST(EvdevKeys, ScanCodesToEvdevKeys) {
  const struct {
    uint32_t Code;
    uint16_t Key;
  } cases[] = {
      {codes::Key(0x1E), KEY_A},
      {codes::Key(0x10), KEY_Q},
      {codes::Key(0x2C), KEY_Z},
      {codes::Key(0x32), KEY_M},
      {codes::Key(0x02), KEY_1},
      {codes::Key(0x0B), KEY_0},
      {codes::Key(0x01), KEY_ESC},
      {codes::Key(0x1C), KEY_ENTER},
      {codes::Key(0x1C, true), KEY_KPENTER},
      {codes::Key(0x1D), KEY_LEFTCTRL},
      {codes::Key(0x1D, true), KEY_RIGHTCTRL},
      {codes::Key(0x38, true), KEY_RIGHTALT},
      {codes::Key(0x35), KEY_SLASH},
      {codes::Key(0x35, true), KEY_KPSLASH},
      {codes::Key(0x48), KEY_KP8},
      {codes::Key(0x48, true), KEY_UP},
      {codes::Key(0x50, true), KEY_DOWN},
      {codes::Key(0x4B, true), KEY_LEFT},
      {codes::Key(0x4D, true), KEY_RIGHT},
      {codes::Key(0x49, true), KEY_PAGEUP},
      {codes::Key(0x53, true), KEY_DELETE},
      {codes::Key(0x53), KEY_KPDOT},
      {codes::Key(0x4A), KEY_KPMINUS},
      {codes::Key(0x4E), KEY_KPPLUS},
      {codes::Key(0x45, true), KEY_NUMLOCK},
      {codes::Key(0x45), KEY_PAUSE},
      {codes::Key(0x46), KEY_SCROLLLOCK},
      {codes::Key(0x3A), KEY_CAPSLOCK},
      {codes::Key(0x57), KEY_F11},
      {codes::Key(0x58), KEY_F12},
      {codes::Key(0x56), KEY_102ND},
      {codes::Key(0x5B, true), KEY_LEFTMETA},
      {codes::Key(0x5D, true), KEY_COMPOSE},
      {codes::Key(0x37, true), KEY_SYSRQ},
      {codes::Key(0x37), KEY_KPASTERISK},
      // Keys beyond the 104-key board.
      {codes::Key(0x59), KEY_KPEQUAL},
      {codes::Key(0x7E), KEY_KPCOMMA},
      {codes::Key(0x64), KEY_F13},
      {codes::Key(0x6E), KEY_F23},
      {codes::Key(0x76), KEY_F24},
      {codes::Key(0x73), KEY_RO},
      {codes::Key(0x7D), KEY_YEN},
      {codes::Key(0x79), KEY_HENKAN},
      {codes::Key(0x7B), KEY_MUHENKAN},
      {codes::Key(0x70), KEY_KATAKANAHIRAGANA},
      {codes::Key(0x72), KEY_HANGEUL},
      {codes::Key(0x71), KEY_HANJA},
      {codes::Key(0x20, true), KEY_MUTE},
      {codes::Key(0x2E, true), KEY_VOLUMEDOWN},
      {codes::Key(0x30, true), KEY_VOLUMEUP},
      {codes::Key(0x22, true), KEY_PLAYPAUSE},
      {codes::Key(0x19, true), KEY_NEXTSONG},
      {codes::Key(0x10, true), KEY_PREVIOUSSONG},
      {codes::Key(0x24, true), KEY_STOPCD},
      {codes::Key(0x6A, true), KEY_BACK},
      {codes::Key(0x65, true), KEY_SEARCH},
      {codes::Key(0x6D, true), KEY_MEDIA},
      // Without the prefix these are letters; with it, nothing.
      {codes::Key(0x30), KEY_B},
      {codes::Key(0x20, true) & ~codes::ExtendedKey, KEY_D},
      {0, 0},
      {codes::Key(0x5A), 0},
      {codes::Key(0x64, true), 0},
      {codes::Key(0x1E, true), 0},
      {0x02360000, KEY_RIGHTSHIFT + 0},  // above 0x00FFFFFF counts as extended: no such key
  };
  for (const auto& c : cases) {
    // This row is checked against 0 here, and continue keeps it from the general comparison, so
    // the Key written in the row is not used.
    if (c.Code == 0x02360000) {
      EXPECT_EQ(EvdevKeyOf(c.Code), 0) << "extended 0x36 has no key";
      continue;
    }
    EXPECT_EQ(EvdevKeyOf(c.Code), c.Key) << std::hex << c.Code;
  }
}

TEST(EvdevKeys, EveryNamedKeyHasAnEvdevKey) {
  // The key names and the injection table cover the same keyboard.
  TUsKeyNames names;
  // Runs through 2 x 255 = 510 codes. The counter is wider than the byte it is cast to, because a
  // uint8_t would wrap to 0 and could not reach 256 to end the loop.
  for (uint32_t ext = 0; ext <= 1; ++ext)
    for (uint32_t scan = 1; scan < 256; ++scan) {
      uint32_t code = codes::Key(static_cast<uint8_t>(scan), ext != 0);
      bool named = !names.KeyName(code).empty();
      // Comparing the two truth values catches both kinds of gap: a named key that cannot be
      // pressed, and a key that can be pressed but has no name.
      EXPECT_EQ(named, EvdevKeyOf(code) != 0) << std::hex << code << " " << names.KeyName(code);
    }
  const auto& all = EvdevKeyCodes();
  // Num Lock and Pause share scan code 0x45 and differ in the extended flag alone, so a list that
  // ignored the flag would lose one of them.
  EXPECT_TRUE(std::find(all.begin(), all.end(), KEY_NUMLOCK) != all.end());
  EXPECT_TRUE(std::find(all.begin(), all.end(), KEY_PAUSE) != all.end());
  // Counting, rather than finding, also fails if the key is listed twice.
  EXPECT_EQ(std::count(all.begin(), all.end(), KEY_SYSRQ), 1);
}

TEST(EvdevKeys, MouseAndWheelEvents) {
  // Fills a fresh vector on each call, because AppendEvdevEvents adds to what it is given; each
  // comparison thus sees the events of one input event.
  auto events = [](TInputEvent e) {
    std::vector<TEvdevEvent> out;
    AppendEvdevEvents(e, out);
    return out;
  };
  // Button numbers are translated: 2 becomes BTN_RIGHT here, and 4 becomes BTN_SIDE below.
  TInputEvent down{TInputEvent::MouseDown, 2};
  EXPECT_EQ(events(down), (std::vector<TEvdevEvent>{{EV_KEY, BTN_RIGHT, 1}}));
  TInputEvent up{TInputEvent::MouseUp, 4};
  EXPECT_EQ(events(up), (std::vector<TEvdevEvent>{{EV_KEY, BTN_SIDE, 0}}));
  // For a wheel event the button number selects axis and direction: 2 is vertical and negative, 3
  // horizontal and positive, 4 horizontal and negative.
  TInputEvent wheel{TInputEvent::MouseWheel, 2};
  // The high-resolution axis counts 120 units to a notch, so 120 gives -120 there and 120 / 120 =
  // one whole notch, -1, on the ordinary wheel.
  wheel.Amount = 120;
  EXPECT_EQ(events(wheel), (std::vector<TEvdevEvent>{{EV_REL, REL_WHEEL_HI_RES, -120}, {EV_REL, REL_WHEEL, -1}}));
  wheel.Button = 3;
  EXPECT_EQ(events(wheel), (std::vector<TEvdevEvent>{{EV_REL, REL_HWHEEL_HI_RES, 120}, {EV_REL, REL_HWHEEL, 1}}));
  wheel.Button = 4;
  wheel.Amount = 60;  // half a notch: only the high-resolution wheel moves
  EXPECT_EQ(events(wheel), (std::vector<TEvdevEvent>{{EV_REL, REL_HWHEEL_HI_RES, -60}}));
  TInputEvent move{TInputEvent::MouseMove};
  move.X = 3;
  move.Y = -4;
  EXPECT_EQ(events(move), (std::vector<TEvdevEvent>{{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -4}}));
  // An axis that does not move yields no event, so just the vertical step is left.
  move.X = 0;
  EXPECT_EQ(events(move), (std::vector<TEvdevEvent>{{EV_REL, REL_Y, -4}}));
  // An absolute move yields nothing here even though Y is still -4.
  move.AbsoluteMove = true;
  EXPECT_TRUE(events(move).empty());
}

}  // namespace
}  // namespace kestrova
