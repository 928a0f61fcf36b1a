#include "intake/http_parser.h"

#include <chrono>
#include <exception>

#include "intake/error_report.h"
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
}

void THTTPParser::Start() {
  if (!Thread.joinable()) Thread = std::thread([this] { Execute(); });
}

void THTTPParser::Terminate() {
  Terminated = true;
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

void THTTPParser::Execute() {
  SetCurrentThreadName("THTTPParser");
  RaiseInputThreadPriority();
  std::string text;
  while (Queue.WaitAndPop(text, Terminated)) {
    try {
      Reader.Apply(text);
    } catch (const std::exception& e) {
      ReportError(e.what());
    }
    // One update after every popped text, also after one that was discarded.
    if (OnUpdate) {
      if (Dispatcher) {
        auto update = [this] { RunUpdate(); };
        Dispatcher->RunOnMainThread(update);
      } else {
        RunUpdate();
      }
    }
  }
  Finished = true;
}

}  // namespace kestrova
