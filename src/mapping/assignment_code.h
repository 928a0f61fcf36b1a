#pragma once
// Assignment codes: the one 32-bit number that says what a control does on the PC. The same code
// is shown (AssignmentName), stored (settings) and dispatched (ClassifyCode, by the update cycle).

#include <cstdint>
#include <map>
#include <string>

namespace kestrova {

using AssignmentCode = uint32_t;

// Layout of the code (keyboard codes are Windows key-data words on every platform, so settings
// files move between systems unchanged).
namespace codes {
inline constexpr AssignmentCode None = 0;
inline constexpr AssignmentCode MouseXPlus = 1;   // right
inline constexpr AssignmentCode MouseXMinus = 2;  // left
inline constexpr AssignmentCode MouseYPlus = 3;   // down
inline constexpr AssignmentCode MouseYMinus = 4;  // up
inline constexpr AssignmentCode ExtendedKey = 0x01000000;
inline constexpr AssignmentCode MouseButton1 = 0x02010000;  // button n at 0x02010000 + (n - 1) * 0x10000
inline constexpr AssignmentCode MouseButton5 = 0x02050000;
inline constexpr AssignmentCode WheelUp = 0x02060000;
inline constexpr AssignmentCode WheelDown = 0x02070000;
inline constexpr AssignmentCode WheelRight = 0x02080000;
inline constexpr AssignmentCode WheelLeft = 0x02090000;
inline constexpr AssignmentCode VJoyButtonFirst = 0x1001;  // button n = code & 0xFF
inline constexpr AssignmentCode VJoyButtonLast = 0x1080;
inline constexpr AssignmentCode VJoyAxisFirst = 0x1801;  // axis i = (code - first) / 2, odd offset = minus
inline constexpr AssignmentCode VJoyAxisLast = 0x1810;
inline constexpr AssignmentCode VJoyHatFirst = 0x1820;  // 0x1820 + 4 * (hat - 1) + direction (N E S W)
inline constexpr AssignmentCode VJoyHatLast = 0x182F;
inline constexpr AssignmentCode XboxBase = 0x2000;
inline constexpr AssignmentCode DS4Base = 0x4000;
inline constexpr AssignmentCode PadStickFirst = 0x21;  // base + 0x21 + 2s (+), base + 0x22 + 2s (-)

// Actions of the program itself rather than outputs: layers and profiles. Bit 28 is far above
// every device code (all below 0x02100000) and above what a key-data word from the capture holds
// (bits 16-25), and the low bits are never zero, as they are in every keyboard code.
inline constexpr AssignmentCode ConsoleBase = 0x10000000;
inline constexpr AssignmentCode ConsoleMask = 0xFF000000;
inline constexpr int LayerCount = 4;
inline constexpr int ProfileCodeCount = 16;
inline constexpr AssignmentCode LayerHoldBase = 0x10010000;    // Layer n (hold): base + n, n = 1..4
inline constexpr AssignmentCode LayerToggleBase = 0x10020000;  // Layer n (toggle): base + n
inline constexpr AssignmentCode NextProfile = 0x10030001;
inline constexpr AssignmentCode PreviousProfile = 0x10030002;
inline constexpr AssignmentCode ProfileBase = 0x10040000;  // Profile n (list position): base + n, n = 1..16

constexpr AssignmentCode LayerHold(int layer) { return LayerHoldBase + static_cast<AssignmentCode>(layer); }
constexpr AssignmentCode LayerToggle(int layer) { return LayerToggleBase + static_cast<AssignmentCode>(layer); }
constexpr AssignmentCode Profile(int position) { return ProfileBase + static_cast<AssignmentCode>(position); }

// A keyboard code from a scan code (bits 16-23) and the E0 prefix (bit 24).
constexpr AssignmentCode Key(uint8_t scanCode, bool extended = false) {
  return (static_cast<AssignmentCode>(scanCode) << 16) | (extended ? ExtendedKey : 0u);
}
}  // namespace codes

// What a code does when its control is held or released. The update cycle dispatches on Kind.
enum class TActionKind : uint8_t {
  Nothing,      // a code with both vJoy bits outside the axis and hat tables
  VJoyAxis,     // Index: axis 0..7, Sign: +1 / -1; release marks the axis touched
  VJoyHat,      // Index: hat 0..3, Bit: direction bit N=1 E=2 S=4 W=8; release: nothing
  VJoyButton,   // Code: passed to TVJoy::SetButton (button = low byte)
  XboxButton,   // Index: the pad's button index
  XboxStick,    // Index: stick 0..3, Sign; release: nothing
  DS4Button,    // Index: the pad's button index
  DS4Stick,     // Index: stick 0..3, Sign; release: nothing
  MouseMotion,  // Index: 0 X, 1 Y; Sign; release: nothing
  MouseButton,  // Index: 1..5
  MouseWheel,   // Index: direction 1 up, 2 down, 3 right, 4 left; release: nothing
  Key,          // Code: KeyDown / KeyUp (the service ignores 0)
  // Acted on by the update pass itself at the press; nothing is sent for them.
  LayerHold,        // Index: layer 1..4, active while the control is held
  LayerToggle,      // Index: layer 1..4, switched on or off at each press
  ProfileStep,      // Sign: +1 next, -1 previous
  ProfileSelect,    // Index: list position 1..16
};

struct TCodeAction {
  TActionKind Kind = TActionKind::Nothing;
  uint8_t Index = 0;
  int8_t Sign = 0;
  uint8_t Bit = 0;
  AssignmentCode Code = 0;

  friend bool operator==(const TCodeAction&, const TCodeAction&) = default;
};

// The action of a code, by the ordered tests: vJoy axis halves and hats, vJoy buttons, pad
// buttons and stick halves, mouse motion, mouse buttons and wheel, and everything else a key.
// The result is written field by field into the caller's record (cheaper in the update pass than
// a returned record assembled on the stack).
void ClassifyCodeInto(AssignmentCode code, TCodeAction& action);
inline TCodeAction ClassifyCode(AssignmentCode code) {
  TCodeAction action;
  ClassifyCodeInto(code, action);
  return action;
}

// Codes of the layer and profile range (known ones or not).
constexpr bool IsConsoleCode(AssignmentCode code) { return (code & codes::ConsoleMask) == codes::ConsoleBase; }
// A code of that range that names a layer or profile action; the others of the range do nothing.
bool IsKnownConsoleCode(AssignmentCode code);

// What can repeat by turbo: keys, mouse buttons, joystick and pad buttons (a code that presses
// and releases something).
constexpr bool TakesTurbo(TActionKind kind) {
  return kind == TActionKind::Key || kind == TActionKind::MouseButton || kind == TActionKind::VJoyButton ||
         kind == TActionKind::XboxButton || kind == TActionKind::DS4Button;
}
// Also false for code 0, which presses nothing.
bool TakesTurbo(AssignmentCode code);
inline constexpr uint8_t TurboMinRate = 1;   // presses a second
inline constexpr uint8_t TurboMaxRate = 30;

// The 251 fixed display names: 97 named codes (0 with the empty text, mouse, vJoy axes and hats,
// Xbox and DS4 controls), "Button 1" to "Button 128", and the 26 layer and profile actions
// ("Layer 1 (hold)", "Layer 1 (toggle)", ..., "Next profile", "Previous profile", "Profile 1" to
// "Profile 16"). Built once.
const std::map<AssignmentCode, std::string>& AssignmentNames();

class IKeyNames;

// Display name of a code: its fixed name, else the key name, else the code in decimal.
std::string AssignmentName(AssignmentCode code);
std::string AssignmentName(AssignmentCode code, const IKeyNames& keyNames);

}  // namespace kestrova
