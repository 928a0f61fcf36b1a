#pragma once
// TController: a named, ordered list of owned controls plus the stick dead zone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controllers/game_control.h"

namespace kestrova {

// One row of a controller's fixed control table.
struct TControlSpec {
  const char* Name;
  uint32_t Mask;
  bool StickDirection;
};

class TController {
 public:
  virtual ~TController() = default;
  TController(const TController&) = delete;
  TController& operator=(const TController&) = delete;

  std::string Name;
  std::vector<std::unique_ptr<TGameControl>> Controls;
  int32_t ControlCount = 0;

  TGameControl* GetControl(int index) const { return Controls[static_cast<size_t>(index)].get(); }

  // Presses every button control whose mask meets hold; other controls are skipped.
  void SetButtons(uint32_t hold);

  // Written by the main thread on server start, read by the parser thread at any time.
  float DeadZone() const { return DeadZoneValue.load(std::memory_order_relaxed); }
  void SetDeadZone(float value) { DeadZoneValue.store(value, std::memory_order_relaxed); }

 protected:
  explicit TController(const char* className);
  // Creates the controls of a fixed table in order and gives them their table names.
  template <size_t N>
  void CreateControls(const TControlSpec (&table)[N]) {
    CreateControls(table, N);
  }
  void CreateControls(const TControlSpec* table, size_t count);
  // Runs the direction evaluation on the controls at the four indices (-x, +x, -y, +y).
  void EvaluateStick(float x, float y, int negX, int posX, int negY, int posY);

 private:
  std::atomic<float> DeadZoneValue{0.001f};
};

// Controller names use a second process-wide counter; exposed for tests.
uint64_t PeekNextControllerNumber();

}  // namespace kestrova
