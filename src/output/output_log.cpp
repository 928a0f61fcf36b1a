/*
 * Writes text to a stdio stream under a lock and flushes after each call. Only a stream opened
 * here from a path is closed again; standard output and a caller's stream stay open.
 */
#include "output/output_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "system/file_access.h"
#include "system/utf8_path.h"

namespace kestrova {

TOutputLog::TOutputLog(const std::string& path) {
  if (path.empty() || path == "-") {
    Stream = stdout;
    return;
  }
  Stream = OpenFile(PathFromUtf8(path), "a");
  if (!Stream) throw std::runtime_error("Cannot open the output log " + path + ": " + std::strerror(errno));
  Owned = true;
}

TOutputLog::TOutputLog(std::FILE* stream) : Stream(stream) {}

TOutputLog::~TOutputLog() {
  if (Owned) std::fclose(Stream);
}

void TOutputLog::WriteLine(std::string_view line) {
  // Held over the text and its newline, so blocks from different threads do not mix.
  std::lock_guard<std::mutex> guard(Lock);
  std::fwrite(line.data(), 1, line.size(), Stream);
  std::fputc('\n', Stream);
  std::fflush(Stream);
}

void AppendLogNumber(std::string& line, int64_t number) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  line.append(digits, end);
}

}  // namespace kestrova
