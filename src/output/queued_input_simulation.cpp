/*
 * Turns key, button, wheel and motion calls into event records appended to one queue, dropping
 * codes, buttons and wheel directions outside the accepted range. Events stay in call order until
 * SendQueue passes them to the backend's Inject. Fields that an event kind does not set keep their
 * defaults.
 */
#include "output/queued_input_simulation.h"

#include <cmath>
#include <limits>

namespace kestrova {

int32_t TruncateCoordinate(float value) {
  // NaN and out-of-range values are handled before the cast, where converting them would be
  // undefined. 2147483647.0f rounds to 2147483648, so >= catches the first float that does not
  // fit.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void TQueuedInputSimulation::KeyDown(uint32_t code) {
  if (code == 0) return;
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::KeyDown;
  e.Code = code;
}

void TQueuedInputSimulation::KeyUp(uint32_t code) {
  if (code == 0) return;
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::KeyUp;
  e.Code = code;
}

void TQueuedInputSimulation::MouseDown(uint8_t button) {
  // Button 0 wraps to 255 here, so 0 and everything above 5 queue nothing.
  if (static_cast<uint8_t>(button - 1) > 4) return;
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::MouseDown;
  e.Button = button;
}

void TQueuedInputSimulation::MouseUp(uint8_t button) {
  if (static_cast<uint8_t>(button - 1) > 4) return;
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::MouseUp;
  e.Button = button;
}

void TQueuedInputSimulation::MouseWheel(uint8_t direction, int32_t amount) {
  if (direction < 1 || direction > 4) return;
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::MouseWheel;
  e.Button = direction;
  e.Amount = amount;
}

void TQueuedInputSimulation::MouseMove(float x, float y, bool absolute) {
  TInputEvent& e = Queue.emplace_back();
  e.Kind = TInputEvent::MouseMove;
  e.X = TruncateCoordinate(x);
  e.Y = TruncateCoordinate(y);
  e.AbsoluteMove = absolute;
}

void TQueuedInputSimulation::SendQueue() {
  // ClearQueue runs only after Inject returns; if Inject throws, the events stay queued.
  Inject(Queue);
  ClearQueue();
}

}  // namespace kestrova
