/*
 * Remembers reported texts in a locked set and writes only new ones to stderr.
 */
#include "intake/error_report.h"

#include <cstdio>

namespace kestrova {

TErrorReporter ErrorReporter;

bool TErrorReporter::Report(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    // At 256 remembered texts, new ones are dropped too, until Reset.
    if (Seen.size() >= 256 || !Seen.insert(text).second) return false;
  }
  std::fprintf(stderr, "kestrova: %s\n", text.c_str());
  std::fflush(stderr);
  return true;
}

void TErrorReporter::Reset() {
  std::lock_guard<std::mutex> guard(Lock);
  Seen.clear();
}

}  // namespace kestrova
