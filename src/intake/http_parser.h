#pragma once
// THTTPParser: the one thread that takes message texts out of the queue, writes the controller
// objects and runs the update after every text. A receiver that finds the queue idle handles its
// text on its own thread instead, one text at a time either way.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "controllers/controller_set.h"
#include "intake/circular_buffer.h"
#include "intake/input_message_reader.h"

namespace kestrova {

class THTTPParser {
 public:
  using TUpdate = std::function<void()>;
  using TErrorSink = std::function<void(const std::string&)>;

  // onUpdate runs on the thread that handles the text.
  THTTPParser(bool createSuspended, TUpdate onUpdate, TCircularBuffer& queue = *ThreadedStringQueue);
  // Asks the thread to stop and waits for it.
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
  TCircularBuffer& Queue;
  TInputMessageReader Reader;
  TErrorSink ErrorSink;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> HandlesInline{false};
  std::thread Thread;
};

}  // namespace kestrova
