// The multipart reader of uploads: the content type's boundary and the body come from the client,
// and the body arrives in pieces of whatever size the network gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../web/multipart_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the piece size, the first line is the content type, the rest the body.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t newline = input.find('\n');
  const std::string_view contentType = newline == std::string_view::npos ? input : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::string whole = kestrova::testing::Record(contentType, body, body.size() + 1);
  // However the body is cut up on the way, the same parts come out.
  if (kestrova::testing::Record(contentType, body, piece) != whole) __builtin_trap();
  // Parts come out of the body, not from nowhere.
  if (whole.size() > body.size() * 2 + 64) __builtin_trap();
  return 0;
}
