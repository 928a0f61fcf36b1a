#pragma once
// Reading an uploaded "multipart/form-data" body into its parts.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct TUploadPart {
  std::string FieldName;  // the "name" of its Content-Disposition
  std::string FileName;   // the "filename" as sent; empty for a plain form field
  bool HasFileName = false;
  std::string_view Content;  // the part's bytes, a view into the body
};

struct TUpload {
  enum class TState {
    Parts,           // Parts holds the complete parts of the body
    NoBoundary,      // the content type names no boundary
    ClosedFirst,     // the closing boundary came before the first boundary
  };
  TState State = TState::Parts;
  std::vector<TUploadPart> Parts;
};

// The "boundary" parameter of a Content-Type value, quoted or not; empty when there is none.
std::string ContentTypeBoundary(std::string_view contentType);

// Splits body into parts. The lines before the first boundary line are skipped; a line is the
// first boundary when it equals "--" + boundary exactly. A part that the body cuts off before its
// closing delimiter is not returned (its bytes would be incomplete). Throws std::runtime_error
// when the body ends before any boundary line.
TUpload ParseUpload(std::string_view contentType, std::string_view body);

}  // namespace kestrova
