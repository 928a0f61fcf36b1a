#include "system/error_report.h"

#include <cstdio>

namespace kestrova {

TErrorReporter ErrorReporter;

bool TErrorReporter::Report(const std::string& text) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Seen.size() >= 256 || !Seen.insert(text).second) return false;
  std::fprintf(stderr, "kestrova: %s\n", text.c_str());
  std::fflush(stderr);
  // Under the lock, so that SetListener(nullptr) waits for a call still running.
  if (Listener) Listener(text);
  return true;
}

void TErrorReporter::Reset() {
  std::lock_guard<std::mutex> guard(Lock);
  Seen.clear();
}

void TErrorReporter::SetListener(std::function<void(const std::string&)> listener) {
  std::lock_guard<std::mutex> guard(Lock);
  Listener = std::move(listener);
}

TLineStream::TLineStream(std::function<void(const std::string&)> onLine)
    : std::ostream(nullptr), Buffer(std::move(onLine)) {
  rdbuf(&Buffer);
}

TLineStream::~TLineStream() { flush(); }

int TLineStream::TBuffer::sync() {
  std::lock_guard<std::mutex> guard(Lock);
  std::string text = str();
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    OnLine(text.substr(start, end - start));
    start = end + 1;
  }
  str(text.substr(start));
  return 0;
}

}  // namespace kestrova
