#pragma once
// Wakes the Qt event loop of the thread that owns this object from any thread, for the frames
// the update passes ask for: one event of its own type, at most one queued at a time. A queued
// functor call costs two allocations and a meta-call on the way every time.

#include <QEvent>
#include <QObject>
#include <atomic>
#include <functional>

namespace kestrova {

class THandOverEvents final : public QObject {
 public:
  explicit THandOverEvents(std::function<void()> onEvent, QObject* parent = nullptr);

  // Any thread: OnEvent runs on the owning thread's event loop, once for any number of Posts
  // made before it starts.
  void Post();

  bool event(QEvent* event) override;

 private:
  static QEvent::Type Type();

  std::function<void()> OnEvent;
  std::atomic<bool> Queued{false};
};

}  // namespace kestrova
