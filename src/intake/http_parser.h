#pragma once
// THTTPParser: the one thread that takes message texts out of the queue, writes the controller
// objects, and after every text hands the update to the main thread; it takes the next text
// meanwhile and writes it once that update has run. Without a main thread the update runs right
// there, and a receiver that finds the queue idle handles its text on its own thread.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "controllers/controller_set.h"
#include "intake/circular_buffer.h"
#include "intake/input_message_reader.h"
#include "system/main_thread.h"

namespace kestrova {

class THTTPParser {
 public:
  using TUpdate = std::function<void()>;
  using TErrorSink = std::function<void(const std::string&)>;

  // dispatcher: where OnUpdate runs; without one it runs on the thread that handles the text.
  THTTPParser(bool createSuspended, TUpdate onUpdate, TMainThreadDispatcher* dispatcher,
              TCircularBuffer& queue = *ThreadedStringQueue);
  // Asks the thread to stop and waits for it; on the main thread it keeps serving a pending
  // update meanwhile, so the two threads cannot block each other, and serves the last one.
  ~THTTPParser();
  THTTPParser(const THTTPParser&) = delete;
  THTTPParser& operator=(const THTTPParser&) = delete;

  void Start();
  void Terminate();

  // Errors from a message or an update end up here; default: once per distinct text on stderr.
  void SetErrorSink(TErrorSink sink) { ErrorSink = std::move(sink); }

  TControllerSet Controllers;
  TWiiUGamePad& GamePad() { return *Controllers.GamePad; }

 private:
  void Execute();
  void Handle(std::string& text);
  void RunUpdate();
  void ReportError(const std::string& text);

  TUpdate OnUpdate;
  TMainThreadDispatcher* Dispatcher;
  TCircularBuffer& Queue;
  TInputMessageReader Reader;
  TErrorSink ErrorSink;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Finished{false};
  std::atomic<bool> HandlesInline{false};
  std::thread Thread;
};

}  // namespace kestrova
