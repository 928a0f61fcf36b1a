#pragma once
// What the virtual pads and the joystick show, as plain values: the core fills these and hands them
// across the platform seam once per pass; each backend turns them into its own device calls (the
// Windows libraries pack their drivers' reports, uinput writes evdev events, the log writes lines).

#include <array>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova {

// A hat or D-pad position: clockwise from north, or centred.
enum class THatDirection : uint8_t { N, NE, E, SE, S, SW, W, NW, Centred };

// Buttons of one pad, held or not, indexed by the pad's button enumeration.
template <class TButton, size_t Count>
class TButtonSet {
 public:
  bool operator[](TButton button) const { return Bits.test(static_cast<size_t>(button)); }
  void Set(TButton button, bool held) { Bits.set(static_cast<size_t>(button), held); }
  bool Empty() const { return Bits.none(); }
  bool operator==(const TButtonSet&) const = default;

 private:
  std::bitset<Count> Bits;
};

enum class TXboxButton : uint8_t {
  Up, Down, Left, Right, Start, Back, LeftThumb, RightThumb, LeftShoulder, RightShoulder, Guide, A, B, X, Y,
};
inline constexpr size_t XboxButtonCount = 15;

// The Xbox 360 pad.
struct TXboxState {
  TButtonSet<TXboxButton, XboxButtonCount> Buttons;
  uint8_t LeftTrigger = 0, RightTrigger = 0;  // 0 to 255
  // Left X, left Y, right X, right Y: -32767 to 32767, Y positive upward.
  std::array<int16_t, 4> Sticks{};
  bool operator==(const TXboxState&) const = default;
};

enum class TDS4Button : uint8_t {
  Square, Cross, Circle, Triangle, L1, R1, L2, R2, Share, Options, L3, R3, PS, TouchpadClick,
};
inline constexpr size_t DS4ButtonCount = 14;

// The DualShock 4 pad. Its analog triggers are never driven (L2 and R2 are buttons here).
struct TDS4State {
  TButtonSet<TDS4Button, DS4ButtonCount> Buttons;
  THatDirection DPad = THatDirection::Centred;
  // Left X, left Y, right X, right Y: 0 to 255, centre 128, Y positive downward.
  std::array<uint8_t, 4> Sticks{128, 128, 128, 128};
  bool operator==(const TDS4State&) const = default;
};

// One hat of the joystick as a pass sets it. A discrete hat has four directions (never a
// diagonal); a continuous one has eight.
struct TJoystickHat {
  THatDirection Direction = THatDirection::Centred;
  bool Discrete = false;
};

// What one pass gives the virtual joystick. The buttons are what is held now; the axes and hats
// are what this pass sets: one it leaves empty keeps what the device shows.
struct TJoystickFrame {
  static constexpr int ButtonCount = 128;
  static constexpr int AxisCount = 8;  // HID usage 0x30 + i
  static constexpr int HatCount = 4;
  std::bitset<ButtonCount> Buttons;  // button n (1 to 128) at n - 1
  std::array<std::optional<int32_t>, AxisCount> Axes;  // in the device's own range
  std::array<std::optional<TJoystickHat>, HatCount> Hats;
};

// Calls visit(i) for every set bit i, in order, looking at 64 bits at a time: of the joystick's 128
// buttons an update holds a few at most.
template <size_t Count, class TVisit>
void ForEachSet(const std::bitset<Count>& bits, TVisit visit) {
  static_assert(Count % 64 == 0);
  const std::bitset<Count> word(~uint64_t{0});
  for (size_t base = 0; base < Count; base += 64) {
    for (uint64_t rest = ((bits >> base) & word).to_ullong(); rest != 0; rest &= rest - 1)
      visit(base + static_cast<size_t>(std::countr_zero(rest)));
  }
}

// Short names, as the output log writes them.
std::string_view HatDirectionName(THatDirection direction);
std::string_view XboxButtonName(TXboxButton button);
std::string_view DS4ButtonName(TDS4Button button);

}  // namespace kestrova
