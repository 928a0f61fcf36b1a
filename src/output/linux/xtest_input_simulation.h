#pragma once
// Keyboard and mouse through the X server's XTEST extension, for an X display when /dev/uinput
// cannot be used. All events of an update go out with one XFlush.

#include <cstdint>
#include <memory>
#include <string>

#include "output/queued_input_simulation.h"

typedef struct _XDisplay Display;

namespace kestrova {

// An open X display connection, closed with the object.
class TXDisplay {
 public:
  // name empty: $DISPLAY. Throws std::runtime_error when no display answers.
  explicit TXDisplay(const std::string& name = "");
  ~TXDisplay();
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;
  Display* Get() const { return Handle; }

 private:
  Display* Handle = nullptr;
};

class TXTestInputSimulation : public TQueuedInputSimulation {
 public:
  // Throws std::runtime_error when the display cannot be opened or has no XTEST extension.
  explicit TXTestInputSimulation(const std::string& displayName = "");

  // Number of flushes so far: one per update that had events.
  uint64_t FlushCount() const { return Flushes; }

 protected:
  void Inject(const std::vector<TInputEvent>& events) override;

 private:
  void Wheel(uint8_t direction, int32_t amount);

  TXDisplay XDisplay;
  int MinKeycode = 8, MaxKeycode = 255;
  uint64_t Flushes = 0;
};

// X pointer button of mouse button 1..5 (left, right, middle, extra 1, extra 2), 0 otherwise.
unsigned XButtonOf(uint8_t button);
// X button that turns the wheel one notch in direction 1 up, 2 down, 3 right, 4 left.
unsigned XWheelButtonOf(uint8_t direction);

}  // namespace kestrova
