// The multipart reader of uploads: the content type's boundary and the body come from the client.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "web/multipart_upload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the content type, the rest the body.
  const size_t newline = input.find('\n');
  const std::string_view contentType = newline == std::string_view::npos ? input : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  kestrova::TUpload upload;
  try {
    upload = kestrova::ParseUpload(contentType, body);
  } catch (const std::runtime_error&) {
    return 0;  // a body without any boundary line: the server answers 500 with the message
  }
  size_t total = 0;
  for (const auto& part : upload.Parts) total += part.Content.size() + part.FileName.size();
  if (total > body.size() * 2 + 64) __builtin_trap();  // parts come out of the body, not from nowhere
  return 0;
}
