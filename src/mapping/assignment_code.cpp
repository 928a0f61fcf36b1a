/*
 * Translates 32-bit assignment codes into actions and display names. ClassifyCodeInto tests a code
 * in a fixed order, handing pad codes to ClassifyPad and layer or profile codes to
 * ClassifyConsole, and fills in the caller's record. Names come from a map built once, with the
 * key name and then the decimal number as fallbacks. PadRows feeds both sides, so a pad button's
 * index and name stay together in one row.
 */
#include "mapping/assignment_code.h"

#include <array>
#include <cstdio>

#include "mapping/key_names.h"

namespace kestrova {
namespace {

// One button on both pads. Offset must stay below 0x20, the size of the index tables; a larger one
// fails to compile, as the tables are built in a constant expression.
struct TPadRow {
  uint8_t Offset;  // code - pad base
  uint8_t XboxIndex;
  uint8_t DS4Index;
  const char* XboxName;
  const char* DS4Name;
};

constexpr uint8_t NoButton = 0xFF;

// The pad buttons; 0x0E exists on the DS4 only.
constexpr TPadRow PadRows[] = {
    {0x01, 11, 12, "Button A", "Button Triangle"},
    {0x02, 12, 13, "Button B", "Button Circle"},
    {0x03, 13, 14, "Button X", "Button Cross"},
    {0x04, 14, 15, "Button Y", "Button Square"},
    {0x05, 4, 6, "Button Start", "Button OPTIONS"},
    {0x06, 5, 7, "Button Back", "Button SHARE"},
    {0x07, 15, 9, "Button LT", "Button L2"},
    {0x08, 16, 8, "Button RT", "Button R2"},
    {0x09, 8, 11, "Button LS", "Button L1"},
    {0x0A, 9, 10, "Button RS", "Button R1"},
    {0x0B, 6, 5, "Thumb Left", "Thumb Left"},
    {0x0C, 7, 4, "Thumb Right", "Thumb Right"},
    {0x0D, 10, 16, "Button Guide", "Button PS"},
    {0x0E, NoButton, 17, nullptr, "TouchPad"},
    {0x11, 0, 0, "DPad Up", "DPad Up"},
    {0x12, 1, 1, "DPad Down", "DPad Down"},
    {0x13, 2, 2, "DPad Left", "DPad Left"},
    {0x14, 3, 3, "DPad Right", "DPad Right"},
};

// Button index by offset 0x00..0x1F; NoButton in the gaps.
struct TPadIndex {
  std::array<uint8_t, 0x20> Xbox;
  std::array<uint8_t, 0x20> DS4;
};

constexpr TPadIndex MakePadIndex() {
  TPadIndex t{};
  // Gaps need a marker of their own, because 0 is a real index (DPad Up).
  for (auto& v : t.Xbox) v = NoButton;
  for (auto& v : t.DS4) v = NoButton;
  for (const auto& row : PadRows) {
    t.Xbox[row.Offset] = row.XboxIndex;
    t.DS4[row.Offset] = row.DS4Index;
  }
  return t;
}
constexpr TPadIndex PadIndex = MakePadIndex();

// Ordered like the codes, plus before minus, so that entry i belongs to the Index i / 2 and the
// Sign that ClassifyPad derives.
const char* const StickHalfNames[] = {"L Stick X+", "L Stick X-", "L Stick Y+", "L Stick Y-",
                                      "R Stick X+", "R Stick X-", "R Stick Y+", "R Stick Y-"};
const char* const AxisHalfNames[] = {"Axis X+",  "Axis X-",  "Axis Y+",  "Axis Y-",  "Axis Z+",   "Axis Z-",
                                     "Axis Rx+", "Axis Rx-", "Axis Ry+", "Axis Ry-", "Axis Rz+",  "Axis Rz-",
                                     "Slider 1+", "Slider 1-", "Slider 2+", "Slider 2-"};

// Pad codes below 0x02010000: buttons, then stick halves; anything else of the pad range is a gap.
bool ClassifyPad(AssignmentCode code, AssignmentCode base, bool xbox, TCodeAction& action) {
  // Tested before the subtraction, which would wrap around for a code below base. Whenever the
  // result is false, action is untouched and the caller can go on to its other tests.
  if (code < base || code >= base + 0x30) return false;
  uint32_t offset = code - base;
  if (offset >= codes::PadStickFirst && offset < codes::PadStickFirst + 8u) {
    // Xbox code 0x2024 has offset 0x24 and so half 3: Index 1 and Sign -1, the control named L
    // Stick Y-.
    uint32_t half = offset - codes::PadStickFirst;
    action.Kind = xbox ? TActionKind::XboxStick : TActionKind::DS4Stick;
    action.Index = static_cast<uint8_t>(half / 2);
    action.Sign = (half % 2) ? -1 : 1;
    return true;
  }
  if (offset < 0x20) {
    uint8_t index = xbox ? PadIndex.Xbox[offset] : PadIndex.DS4[offset];
    if (index == NoButton) return false;
    action.Kind = xbox ? TActionKind::XboxButton : TActionKind::DS4Button;
    action.Index = index;
    return true;
  }
  return false;
}

// The layer and profile range; its gaps do nothing.
void ClassifyConsole(AssignmentCode code, TCodeAction& action) {
  // Expects a fresh action: gaps return without writing, which leaves Kind at Nothing. 0x10020003
  // gives LayerToggle with Index 3, while 0x10020005 is past LayerCount and stays a gap.
  const uint32_t n = code & 0xFFFF;
  switch (code & 0xFFFF0000) {
    case codes::LayerHoldBase:
    case codes::LayerToggleBase:
      if (n < 1 || n > static_cast<uint32_t>(codes::LayerCount)) return;
      action.Kind = (code & 0xFFFF0000) == codes::LayerHoldBase ? TActionKind::LayerHold : TActionKind::LayerToggle;
      action.Index = static_cast<uint8_t>(n);
      return;
    case codes::NextProfile & 0xFFFF0000:
      if (code != codes::NextProfile && code != codes::PreviousProfile) return;
      action.Kind = TActionKind::ProfileStep;
      action.Sign = code == codes::NextProfile ? 1 : -1;
      return;
    case codes::ProfileBase:
      if (n < 1 || n > static_cast<uint32_t>(codes::ProfileCodeCount)) return;
      action.Kind = TActionKind::ProfileSelect;
      action.Index = static_cast<uint8_t>(n);
      return;
  }
}

std::map<AssignmentCode, std::string> BuildNames() {
  std::map<AssignmentCode, std::string> names;
  names[codes::None] = "";
  names[codes::MouseXPlus] = "Mouse X+";
  names[codes::MouseXMinus] = "Mouse X-";
  names[codes::MouseYPlus] = "Mouse Y+";
  names[codes::MouseYMinus] = "Mouse Y-";
  for (uint32_t n = 1; n <= 5; ++n) names[codes::MouseButton1 + (n - 1) * 0x10000] = "Click " + std::to_string(n);
  names[codes::WheelUp] = "Scroll Up";
  names[codes::WheelDown] = "Scroll Down";
  names[codes::WheelRight] = "Scroll Right";
  names[codes::WheelLeft] = "Scroll Left";
  for (uint32_t i = 0; i < 16; ++i) names[codes::VJoyAxisFirst + i] = AxisHalfNames[i];
  const char* directions[] = {"N", "E", "S", "W"};
  // Hat 2 with d = 2 lands on 0x1820 + 4 + 2 = 0x1826, named Hat 2 S.
  for (uint32_t hat = 1; hat <= 4; ++hat)
    for (uint32_t d = 0; d < 4; ++d)
      names[codes::VJoyHatFirst + 4 * (hat - 1) + d] = "Hat " + std::to_string(hat) + " " + directions[d];
  for (const auto& row : PadRows) {
    // The touchpad row has no Xbox name, and a std::string must not be built from a null pointer.
    if (row.XboxName) names[codes::XboxBase + row.Offset] = row.XboxName;
    names[codes::DS4Base + row.Offset] = row.DS4Name;
  }
  for (uint32_t s = 0; s < 8; ++s) {
    names[codes::XboxBase + codes::PadStickFirst + s] = StickHalfNames[s];
    names[codes::DS4Base + codes::PadStickFirst + s] = StickHalfNames[s];
  }
  for (uint32_t n = 1; n <= 128; ++n) names[codes::VJoyButtonFirst + n - 1] = "Button " + std::to_string(n);
  for (int layer = 1; layer <= codes::LayerCount; ++layer) {
    names[codes::LayerHold(layer)] = "Layer " + std::to_string(layer) + " (hold)";
    names[codes::LayerToggle(layer)] = "Layer " + std::to_string(layer) + " (toggle)";
  }
  names[codes::NextProfile] = "Next profile";
  names[codes::PreviousProfile] = "Previous profile";
  for (int n = 1; n <= codes::ProfileCodeCount; ++n) names[codes::Profile(n)] = "Profile " + std::to_string(n);
  return names;
}

}  // namespace

void ClassifyCodeInto(AssignmentCode code, TCodeAction& action) {
  action = TCodeAction{};
  action.Code = code;
  if ((code & 0xFFFF) == 0) {
    // Keyboard codes (and 0) and the mouse buttons and wheel: none of the tables below 0x10000
    // can match, so only the last two tests remain.
    action.Kind = TActionKind::Key;
    // Codes made by codes::Key end at 0x01FF0000 even with the extended bit, so they stay below
    // this test. 0x02070000 gives n = 7, which is wheel direction 2 (down).
    if (code >= codes::MouseButton1) {
      uint32_t n = (code - codes::MouseButton1) / 0x10000 + 1;
      if (n <= 5) {
        action.Kind = TActionKind::MouseButton;
        action.Index = static_cast<uint8_t>(n);
      } else if (n <= 9) {
        action.Kind = TActionKind::MouseWheel;
        action.Index = static_cast<uint8_t>(n - 5);
      } else if (IsConsoleCode(code)) {
        action.Kind = TActionKind::Nothing;  // a gap of the layer and profile range
      }
    }
    return;
  }
  // Must come before the bit tests: a gap such as 0x10011001 has bit 0x1000 set and would
  // otherwise count as a vJoy button.
  if (IsConsoleCode(code)) return ClassifyConsole(code, action);
  // Both bits set means an axis half or a hat; codes outside the two tables keep Kind Nothing.
  // 0x1804 gives half 3, so axis 1 with Sign -1.
  if ((code & 0x1000) && (code & 0x0800)) {
    if (code >= codes::VJoyAxisFirst && code <= codes::VJoyAxisLast) {
      uint32_t half = code - codes::VJoyAxisFirst;
      action.Kind = TActionKind::VJoyAxis;
      action.Index = static_cast<uint8_t>(half / 2);
      action.Sign = (half % 2) ? -1 : 1;
    } else if (code >= codes::VJoyHatFirst && code <= codes::VJoyHatLast) {
      // 0x1826 gives offset 6: hat index 1 and Bit 1 << 2 = 4, south.
      uint32_t offset = code - codes::VJoyHatFirst;
      action.Kind = TActionKind::VJoyHat;
      action.Index = static_cast<uint8_t>(offset / 4);
      action.Bit = static_cast<uint8_t>(1u << (offset % 4));
    }
    return;
  }
  // Must follow the two-bit test, since axis and hat codes carry this bit too. Index stays 0, as
  // the button number is left in Code.
  if (code & 0x1000) {
    action.Kind = TActionKind::VJoyButton;
    return;
  }
  if (code < codes::MouseButton1) {
    // A gap of the pad range, such as 0x200E, matches neither call and ends up as Key below.
    if (ClassifyPad(code, codes::XboxBase, true, action) || ClassifyPad(code, codes::DS4Base, false, action))
      return;
    if (code >= codes::MouseXPlus && code <= codes::MouseYMinus) {
      action.Kind = TActionKind::MouseMotion;
      // Codes 1 to 4 run X+, X-, Y+, Y-, so odd ones are positive: 3 gives Index 1 and Sign 1,
      // mouse down.
      action.Index = code <= codes::MouseXMinus ? 0 : 1;
      action.Sign = (code % 2) ? 1 : -1;
      return;
    }
    action.Kind = TActionKind::Key;
    return;
  }
  action.Kind = TActionKind::Key;
}

bool IsKnownConsoleCode(AssignmentCode code) {
  if (!IsConsoleCode(code)) return false;
  TCodeAction action;
  ClassifyConsole(code, action);
  return action.Kind != TActionKind::Nothing;
}

// Code 0 needs its own test because ClassifyCode gives it Kind Key, which takes turbo.
bool TakesTurbo(AssignmentCode code) { return code != codes::None && TakesTurbo(ClassifyCode(code).Kind); }

const std::map<AssignmentCode, std::string>& AssignmentNames() {
  // Built at the first call; the language makes this initialization thread-safe, and the map is
  // const afterwards.
  static const std::map<AssignmentCode, std::string> names = BuildNames();
  return names;
}

std::string AssignmentName(AssignmentCode code, const IKeyNames& keyNames) {
  const auto& names = AssignmentNames();
  auto it = names.find(code);
  // Code 0 ends here with its empty name and never reaches the decimal fallback.
  if (it != names.end()) return it->second;
  // The layer and profile range holds no keys, whatever its bits would say as a key-data word.
  std::string key = IsConsoleCode(code) ? std::string() : keyNames.KeyName(code);
  if (!key.empty()) return key;
  char text[16];
  std::snprintf(text, sizeof text, "%u", code);
  return text;
}

std::string AssignmentName(AssignmentCode code) { return AssignmentName(code, CurrentKeyNames()); }

}  // namespace kestrova
