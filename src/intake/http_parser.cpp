#include "intake/http_parser.h"

#include <chrono>
#include <exception>

#include "system/error_report.h"
#include "system/stage_times.h"
#include "system/thread_name.h"
#include "system/thread_priority.h"

namespace kestrova {

THTTPParser::THTTPParser(bool createSuspended, TUpdate onUpdate, TMainThreadDispatcher* dispatcher,
                         TCircularBuffer& queue)
    : OnUpdate(std::move(onUpdate)), Dispatcher(dispatcher), Queue(queue), Reader(Controllers) {
  if (!createSuspended) Start();
}

THTTPParser::~THTTPParser() {
  Terminate();
  if (Thread.joinable()) {
    if (Dispatcher && Dispatcher->IsMainThread()) {
      while (!Finished.load()) Dispatcher->ServePending(std::chrono::milliseconds(1));
    }
    Thread.join();
  }
  // The update of the last text refers to this parser.
  if (Dispatcher) Dispatcher->WaitIdle();
}

void THTTPParser::Start() {
  if (!Thread.joinable()) Thread = std::thread([this] { Execute(); });
}

void THTTPParser::Terminate() {
  Terminated = true;
  if (HandlesInline.exchange(false)) Queue.SetInlineHandler(nullptr);
  Queue.WakeWaiters();
}

void THTTPParser::ReportError(const std::string& text) {
  if (ErrorSink)
    ErrorSink(text);
  else
    ErrorReporter.Report(text);
}

void THTTPParser::RunUpdate() {
  try {
    OnUpdate();
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("unknown error in the update");
  }
}

void THTTPParser::Handle(std::string& text) {
  MarkStage(TStage::Handling);
  // The update of the text before may still read the controllers on the main thread.
  if (Dispatcher) Dispatcher->WaitIdle();
  try {
    Reader.Apply(text);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
  MarkStage(TStage::Parsed);
  // One update after every text, also after one that was discarded.
  if (!OnUpdate) return;
  if (Dispatcher) {
    // Not waited for: the next text is taken while the main thread runs it.
    Dispatcher->Post([](void* self) { static_cast<THTTPParser*>(self)->RunUpdate(); }, this);
  } else {
    RunUpdate();
  }
}

void THTTPParser::Execute() {
  SetCurrentThreadName("THTTPParser");
  RaiseInputThreadPriority();
  if (!Dispatcher) {
    // No main thread to reach: a receiver that finds nothing queued handles its text itself.
    const TCircularBuffer::THandler handle = [this](std::string& text) { Handle(text); };
    Queue.SetInlineHandler(handle);
    HandlesInline = true;
    if (Terminated) Terminate();
    while (Queue.WaitAndHandle(handle, Terminated)) {
    }
  } else {
    std::string text;
    while (Queue.WaitAndPop(text, Terminated)) Handle(text);
  }
  Finished = true;
}

}  // namespace kestrova
