#pragma once
// Controls: one named entry of a controller (a button, a stick direction) or a screen region.

#include <cstdint>
#include <string>

namespace kestrova {

// Kind of a control that is a GamePad touch-screen region rather than part of a controller.
inline constexpr int64_t RegionKind = 100;

class TGameControlButton;
class TGameControlAxisEmulatedButton;

class TGameControl {
 public:
  TGameControl();
  virtual ~TGameControl() = default;
  TGameControl(const TGameControl&) = delete;
  TGameControl& operator=(const TGameControl&) = delete;

  std::string Name;
  int64_t Kind = 0;

  // Cheap type tests for the hot update pass (no dynamic_cast per binding).
  inline TGameControlButton* AsButton();
  inline TGameControlAxisEmulatedButton* AsAxisButton();

 protected:
  enum ClassLevel : uint8_t { LevelControl, LevelButton, LevelAxis };
  TGameControl(const char* className, ClassLevel level);

 private:
  ClassLevel Level = LevelControl;
};

class TGameControlButton : public TGameControl {
 public:
  TGameControlButton();
  explicit TGameControlButton(uint32_t mask);

  uint32_t Mask = 0;
  bool Pressed = false;

 protected:
  TGameControlButton(const char* className, ClassLevel level, uint32_t mask);
};

class TGameControlAxisEmulatedButton : public TGameControlButton {
 public:
  TGameControlAxisEmulatedButton();
  explicit TGameControlAxisEmulatedButton(uint32_t mask);

  float Value = 0.0f;
};

inline TGameControlButton* TGameControl::AsButton() {
  return Level >= LevelButton ? static_cast<TGameControlButton*>(this) : nullptr;
}
inline TGameControlAxisEmulatedButton* TGameControl::AsAxisButton() {
  return Level >= LevelAxis ? static_cast<TGameControlAxisEmulatedButton*>(this) : nullptr;
}

// Generated names use one process-wide counter for all controls; exposed for tests.
uint64_t PeekNextControlNumber();

}  // namespace kestrova
