#pragma once
// The common part of the keyboard and mouse backends: validates and queues the events of one
// update; SendQueue hands the whole queue to the backend in one Inject call and clears it.

#include <cstdint>
#include <vector>

#include "output/input_simulation.h"

namespace kestrova {

struct TInputEvent {
  enum TKind : uint8_t { KeyDown, KeyUp, MouseDown, MouseUp, MouseWheel, MouseMove };
  TKind Kind = KeyDown;
  uint8_t Button = 0;     // MouseDown/MouseUp: 1..5; MouseWheel: direction 1 up, 2 down, 3 right, 4 left
  bool AbsoluteMove = false;  // MouseMove
  uint32_t Code = 0;      // KeyDown/KeyUp: the keyboard code (never 0)
  int32_t Amount = 0;     // MouseWheel: 120 is one notch, negative turns the other way
  int32_t X = 0, Y = 0;   // MouseMove, already truncated toward zero

  friend bool operator==(const TInputEvent&, const TInputEvent&) = default;
};

// Truncates toward zero into the 32-bit range (NaN gives 0), as the Windows records do.
int32_t TruncateCoordinate(float value);

// Scan code and extended flag of a keyboard code, as the Windows records take them: the scan code
// from bits 16-23, extended for every code above 0x00FFFFFF.
inline uint8_t ScanCodeOf(uint32_t code) { return static_cast<uint8_t>(code >> 16); }
inline bool IsExtendedCode(uint32_t code) { return code > 0x00FFFFFFu; }

class TQueuedInputSimulation : public TBaseInputSimulation {
 public:
  void KeyDown(uint32_t code) override;
  void KeyUp(uint32_t code) override;
  void MouseDown(uint8_t button) override;
  void MouseUp(uint8_t button) override;
  void MouseWheel(uint8_t direction, int32_t amount) override;
  void MouseMove(float x, float y, bool absolute) override;
  void ClearQueue() override { Queue.clear(); }
  // Calls Inject once with the queue (also when it is empty), then ClearQueue.
  void SendQueue() override;

  const std::vector<TInputEvent>& Queued() const { return Queue; }

 protected:
  // Delivers the events of one update together, in order.
  virtual void Inject(const std::vector<TInputEvent>& events) = 0;

 private:
  std::vector<TInputEvent> Queue;  // keeps its capacity between updates
};

}  // namespace kestrova
