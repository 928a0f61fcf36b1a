#pragma once
// The system's own reading of the key capture's input, where it has one: raw input on Windows,
// which sees the keyboard's scan codes and every mouse button whatever the window does with them.

#include <functional>
#include <memory>

#include "mapping/assignment_code.h"

class QWidget;

namespace kestrova {

class TNativeCapture {
 public:
  virtual ~TNativeCapture() = default;
  // Starts reading the keyboard and mouse for window: each key, click or wheel turn goes to
  // deliver. False when the system will not give that input; the window's own events are used
  // then.
  virtual bool Start(QWidget& window, std::function<void(AssignmentCode)> deliver) = 0;
  virtual void Stop() = 0;
};

// This system's capture, or nullptr where the window's own events are all there is.
std::unique_ptr<TNativeCapture> MakeNativeCapture();

}  // namespace kestrova
