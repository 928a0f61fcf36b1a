#pragma once
// The key capture's input hook: while active it takes the next key press, mouse button press or
// wheel turn anywhere in the application, turns it into an assignment code and consumes it, so
// the input does not also act on the window.

#include <QObject>

#include <memory>

#include "mapping/assignment_code.h"

class QKeyEvent;

namespace kestrova {

class TNativeCapture;

// The parent is the window whose input is read.
class TInputCapture : public QObject {
  Q_OBJECT
 public:
  explicit TInputCapture(QObject* parent = nullptr);
  ~TInputCapture() override;

  void StartCapture();
  void StopCapture();
  bool Capturing() const { return Active; }

  // The code of a key event: the platform's native key number through the scan-code table, or,
  // where the platform gives none (synthesized events, the offscreen platform), the Qt key of a
  // US keyboard. 0 when the key has no code.
  static AssignmentCode KeyEventCode(const QKeyEvent& event);

 signals:
  void Captured(kestrova::AssignmentCode code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A code read from the window's own events.
  void FromWindow(AssignmentCode code);

  bool Active = false;
  // Where the system reads the input itself, the window's events are only kept from the window.
  std::unique_ptr<TNativeCapture> Native;
  bool NativeActive = false;
};

}  // namespace kestrova
