#pragma once
// Reports errors that end an update or a message on standard error, each distinct text once,
// so a failure that repeats with every message does not flood the terminal.

#include <mutex>
#include <set>
#include <string>

namespace kestrova {

class TErrorReporter {
 public:
  // Returns true when the text was new and was written.
  bool Report(const std::string& text);
  void Reset();

 private:
  std::mutex Lock;
  std::set<std::string> Seen;
};

extern TErrorReporter ErrorReporter;

}  // namespace kestrova
