#pragma once
// The mouse speed: a track value from 5 to 20 (12 at start); the pointer moves value * 0.5 pixels
// per message at full stick deflection.

#include <algorithm>

namespace kestrova {

class TMouseSpeed {
 public:
  static constexpr int Minimum = 5;
  static constexpr int Maximum = 20;
  static constexpr int Default = 12;

  int TrackValue() const { return Value; }
  // Values outside the track are limited to it.
  void SetTrackValue(int value) { Value = std::clamp(value, Minimum, Maximum); }
  float Speed() const { return static_cast<float>(Value) * 0.5f; }

 private:
  int Value = Default;
};

}  // namespace kestrova
