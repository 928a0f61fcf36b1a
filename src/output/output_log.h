#pragma once
// The JSON-lines output log: every output event as one line, line-buffered, to a file or to
// standard output. The dry run for users and the way tests watch the whole program.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrova {

class TOutputLog {
 public:
  // path empty or "-": standard output. Throws std::runtime_error when the file cannot be opened.
  explicit TOutputLog(const std::string& path = "");
  // Writes to an already open stream without owning it (tests, /dev/null benchmarks).
  explicit TOutputLog(std::FILE* stream);
  ~TOutputLog();
  TOutputLog(const TOutputLog&) = delete;
  TOutputLog& operator=(const TOutputLog&) = delete;

  // One JSON object per line; the newline is added here and the line is flushed at once.
  void WriteLine(std::string_view line);

 private:
  std::mutex Lock;
  std::FILE* Stream = nullptr;
  bool Owned = false;
};

// Appends the decimal digits of number to a line being built, without a format parser: the
// device lines are built on every update.
void AppendLogNumber(std::string& line, int64_t number);

}  // namespace kestrova
