// The multipart reader of uploads: the content type's boundary and the body come from the client,
// and the body arrives in pieces of whatever size the network gives.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "web/multipart_upload.h"

namespace {

// Everything the reader hands over, in order, as one text.
class TRecordingSink : public kestrova::TPartSink {
 public:
  bool Begin(const kestrova::TUploadPart& part) override {
    Log += "<" + part.FieldName + "|" + part.FileName + ">";
    return true;
  }
  bool Content(std::string_view bytes) override {
    Log.append(bytes);
    return true;
  }
  bool End() override {
    Log += "<end>";
    return true;
  }
  std::string Log;
};

std::string Read(std::string_view contentType, std::string_view body, size_t piece) {
  TRecordingSink sink;
  kestrova::TMultipartReader reader(contentType, sink);
  for (size_t at = 0; at < body.size() && reader.Wants(); at += piece) reader.Feed(body.substr(at, piece));
  try {
    reader.Finish();
  } catch (const std::runtime_error&) {
    sink.Log += "<no boundary>";  // the server answers 500 with the message
  }
  return sink.Log + std::to_string(static_cast<int>(reader.State()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the piece size, the first line is the content type, the rest the body.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t newline = input.find('\n');
  const std::string_view contentType = newline == std::string_view::npos ? input : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::string whole = Read(contentType, body, body.size() + 1);
  // However the body is cut up on the way, the same parts come out.
  if (Read(contentType, body, piece) != whole) __builtin_trap();
  // Parts come out of the body, not from nowhere.
  if (whole.size() > body.size() * 2 + 64) __builtin_trap();
  return 0;
}
