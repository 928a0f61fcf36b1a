#pragma once
// What the virtual pads show, as plain values: the core fills these and hands them across the
// platform seam once per pass; each backend turns them into its own device calls (the Windows
// library packs its driver's reports, uinput writes evdev events, the log writes lines).

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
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

// Short names, as the output log writes them.
std::string_view HatDirectionName(THatDirection direction);
std::string_view XboxButtonName(TXboxButton button);
std::string_view DS4ButtonName(TDS4Button button);

}  // namespace kestrova
