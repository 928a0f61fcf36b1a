#pragma once
// An output log over a temporary file whose whole text the test reads back.

#include <cstdio>
#include <memory>
#include <string>

#include "output/output_log.h"

namespace kestrova {

struct TCapturedLog {
  std::FILE* Stream = std::tmpfile();
  std::shared_ptr<TOutputLog> Log = std::make_shared<TOutputLog>(Stream);
  ~TCapturedLog() { std::fclose(Stream); }
  std::string Text() {
    std::string text;
    std::rewind(Stream);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, Stream)) > 0) text.append(buffer, n);
    std::fseek(Stream, 0, SEEK_END);
    return text;
  }
};

}  // namespace kestrova
