#pragma once
// What a multipart reader fed in pieces hands over, written out as one text, so that a body read
// in pieces can be compared with the same body read whole.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "web/multipart_upload.h"

namespace kestrova::testing {

class TRecordingSink : public TPartSink {
 public:
  bool Begin(const TUploadPart& part) override {
    Log += "[" + part.FieldName + "|" + part.FileName + "|" + (part.HasFileName ? "f" : "-") + "]";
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

// body fed in pieces of piece bytes: the parts, "<no boundary>" when the body had none, and "#"
// with the reader's final state.
inline std::string Record(std::string_view contentType, std::string_view body, size_t piece) {
  TRecordingSink sink;
  TMultipartReader reader(contentType, sink);
  for (size_t at = 0; at < body.size() && reader.Wants(); at += piece) reader.Feed(body.substr(at, piece));
  try {
    reader.Finish();
  } catch (const std::runtime_error&) {
    sink.Log += "<no boundary>";
  }
  return sink.Log + "#" + std::to_string(static_cast<int>(reader.State()));
}

}  // namespace kestrova::testing
