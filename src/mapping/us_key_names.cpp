/*
 * Names keys in US English from two fixed tables indexed by scan code, one for plain keys and one
 * for keys with the extended flag. KeyName unpacks the scan code and the flag from the assignment
 * code, folds right-hand modifiers into the plain ones when the side does not matter, and looks
 * the name up. The tables are filled on first use and only read afterwards.
 */
#include "mapping/us_key_names.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace kestrova {
namespace {

// Entries start as null, which KeyName turns into an empty name.
struct TNameTables {
  std::array<const char*, 256> Plain{};
  std::array<const char*, 256> Extended{};
};

const TNameTables& Tables() {
  // A function-local static: built once, even when several threads ask first at the same time.
  static const TNameTables tables = [] {
    TNameTables t;
    auto& p = t.Plain;
    // Keys whose scan codes follow each other.
    auto row = [&p](size_t first, std::initializer_list<const char*> names) {
      // No bounds check: a run must end inside the table. The one from 0x64 has 11 names and ends
      // at 0x6E.
      for (const char* name : names) p[first++] = name;
    };
    p[0x01] = "Esc";
    row(0x02, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="});
    p[0x0E] = "Backspace";
    p[0x0F] = "Tab";
    row(0x10, {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]"});
    p[0x1C] = "Enter";
    p[0x1D] = "Ctrl";
    row(0x1E, {"A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`"});
    p[0x2A] = "Shift";
    p[0x2B] = "\\";
    row(0x2C, {"Z", "X", "C", "V", "B", "N", "M", ",", ".", "/"});
    p[0x36] = "Right Shift";
    p[0x37] = "Num *";
    p[0x38] = "Alt";
    p[0x39] = "Space";
    p[0x3A] = "Caps Lock";
    row(0x3B, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"});
    // Without the E0 prefix 0x45 is Pause (its E1 sequence ends in 0x45); Num Lock carries E0.
    p[0x45] = "Pause";
    p[0x46] = "Scroll Lock";
    // The run covers 0x47 to 0x53. Extended gives the same codes to the navigation keys, so 0x47
    // is "Num 7" here and "Home" there.
    row(0x47, {"Num 7", "Num 8", "Num 9", "Num -", "Num 4", "Num 5", "Num 6", "Num +", "Num 1", "Num 2", "Num 3",
               "Num 0", "Num Del"});
    p[0x54] = "Sys Req";
    p[0x56] = "\\";  // the extra key of 105-key keyboards types a backslash on the US layout
    p[0x57] = "F11";
    p[0x58] = "F12";
    p[0x59] = "Num =";
    row(0x64, {"F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23"});
    // Set apart from the row above, which stops at 0x6E.
    p[0x76] = "F24";
    p[0x70] = "Katakana/Hiragana";
    p[0x71] = "Hanja";
    p[0x72] = "Hangul";
    p[0x73] = "Ro";
    p[0x79] = "Henkan";
    p[0x7B] = "Muhenkan";
    p[0x7D] = "Yen";
    p[0x7E] = "Num ,";

    auto& e = t.Extended;
    e[0x1C] = "Num Enter";
    e[0x1D] = "Right Ctrl";
    e[0x35] = "Num /";
    e[0x37] = "Prnt Scrn";
    e[0x38] = "Right Alt";
    e[0x45] = "Num Lock";
    e[0x46] = "Break";
    e[0x47] = "Home";
    e[0x48] = "Up";
    e[0x49] = "Page Up";
    e[0x4B] = "Left";
    e[0x4D] = "Right";
    e[0x4F] = "End";
    e[0x50] = "Down";
    e[0x51] = "Page Down";
    e[0x52] = "Insert";
    e[0x53] = "Delete";
    e[0x5B] = "Left Windows";
    e[0x5C] = "Right Windows";
    e[0x5D] = "Application";
    e[0x10] = "Previous Track";
    e[0x19] = "Next Track";
    e[0x20] = "Mute";
    e[0x21] = "Calculator";
    e[0x22] = "Play/Pause";
    e[0x24] = "Stop";
    e[0x2E] = "Volume Down";
    e[0x30] = "Volume Up";
    e[0x32] = "Browser Home";
    e[0x65] = "Browser Search";
    e[0x66] = "Browser Favorites";
    e[0x67] = "Browser Refresh";
    e[0x68] = "Browser Stop";
    e[0x69] = "Browser Forward";
    e[0x6A] = "Browser Back";
    e[0x6B] = "My Computer";
    e[0x6C] = "Mail";
    e[0x6D] = "Media Select";
    return t;
  }();
  return tables;
}

constexpr AssignmentCode DontCareBit = 0x02000000;

}  // namespace

std::string TUsKeyNames::KeyName(AssignmentCode code) const {
  // The mask keeps the index within the 256 entries, whatever the code.
  uint32_t scan = (code >> 16) & 0xFF;
  bool extended = (code & codes::ExtendedKey) != 0;
  if (code & DontCareBit) {
    // "Left or right does not matter": the right-hand modifiers are named as the plain ones.
    if (!extended && scan == 0x36) scan = 0x2A;
    // Ctrl and Alt share one scan code for both sides, so dropping the flag is enough: 0x1D gives
    // "Ctrl", not "Right Ctrl". Other extended keys keep their flag.
    if (extended && (scan == 0x1D || scan == 0x38)) extended = false;
  }
  const char* name = extended ? Tables().Extended[scan] : Tables().Plain[scan];
  return name ? name : std::string();
}

}  // namespace kestrova
