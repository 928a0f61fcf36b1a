/*
 * Execute installs Handle as the queue's inline handler and then loops on it, so each text taken
 * is applied to Controllers and followed by OnUpdate on whichever thread took it. The queue's
 * handling lock keeps these calls from overlapping.
 */
#include "intake/http_parser.h"

#include <exception>

#include "system/error_report.h"
#include "system/stage_times.h"
#include "system/thread_name.h"
#include "system/thread_priority.h"

namespace kestrova {

THTTPParser::THTTPParser(bool createSuspended, TUpdate onUpdate, TCircularBuffer& queue)
    : OnUpdate(std::move(onUpdate)), Queue(queue), Reader(Controllers) {
  if (!createSuspended) Start();
}

THTTPParser::~THTTPParser() {
  Terminate();
  if (Thread.joinable()) Thread.join();
}

void THTTPParser::Start() {
  // A finished thread stays joinable until joined, so Start cannot restart it.
  if (!Thread.joinable()) Thread = std::thread([this] { Execute(); });
}

void THTTPParser::Terminate() {
  Terminated = true;
  // Waits for a handler call in progress, so Terminate must not be called from onUpdate.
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
  try {
    Reader.Apply(text);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
  MarkStage(TStage::Parsed);
  // One update after every text, also after one that was discarded.
  if (OnUpdate) RunUpdate();
}

void THTTPParser::Execute() {
  SetCurrentThreadName("THTTPParser");
  RaiseInputThreadPriority();
  // A receiver that finds nothing queued handles its text itself.
  const TCircularBuffer::THandler handle = [this](std::string& text) { Handle(text); };
  Queue.SetInlineHandler(handle);
  HandlesInline = true;
  // A Terminate that ran before HandlesInline was set left the handler installed; this second call
  // removes it.
  if (Terminated) Terminate();
  while (Queue.WaitAndHandle(handle, Terminated)) {
  }
}

}  // namespace kestrova
