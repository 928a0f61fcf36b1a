#include "web/multipart_upload.h"

#include <stdexcept>

#include "intake/ascii_case.h"

namespace kestrova {

namespace {

// Header lines may still carry their CR at the end.
std::string_view Trim(std::string_view text) { return TrimAscii(text, " \t", " \t\r"); }

// Finds the parameter name (case-insensitive) in a header value of the form
// "token; a=b; c="d"". found tells a missing parameter from an empty one.
std::string HeaderParameter(std::string_view value, std::string_view name, bool& found) {
  found = false;
  size_t pos = value.find(';');
  while (pos != std::string_view::npos) {
    ++pos;
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    const size_t equals = value.find('=', pos);
    if (equals == std::string_view::npos) return {};
    const std::string_view key = Trim(value.substr(pos, equals - pos));
    size_t cursor = equals + 1;
    while (cursor < value.size() && (value[cursor] == ' ' || value[cursor] == '\t')) ++cursor;
    std::string text;
    if (cursor < value.size() && value[cursor] == '"') {
      ++cursor;
      // Taken literally up to the next quote: browsers send Windows paths with bare backslashes.
      while (cursor < value.size() && value[cursor] != '"') text += value[cursor++];
      pos = value.find(';', cursor);
    } else {
      const size_t end = value.find(';', cursor);
      text = std::string(Trim(value.substr(cursor, end == std::string_view::npos ? std::string_view::npos : end - cursor)));
      pos = end;
    }
    if (EqualsIgnoringCase(key, name)) {
      found = true;
      return text;
    }
  }
  return {};
}

// One line of text starting at pos, without its line break; pos moves past the break.
std::string_view NextLine(std::string_view body, size_t& pos) {
  const size_t end = body.find('\n', pos);
  std::string_view line = body.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? body.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::string ContentTypeBoundary(std::string_view contentType) {
  bool found = false;
  return HeaderParameter(contentType, "boundary", found);
}

TUpload ParseUpload(std::string_view contentType, std::string_view body) {
  TUpload upload;
  const std::string boundary = ContentTypeBoundary(contentType);
  if (boundary.empty()) {
    upload.State = TUpload::TState::NoBoundary;
    return upload;
  }
  const std::string opening = "--" + boundary;
  const std::string closing = opening + "--";

  // Up to the first boundary line.
  size_t pos = 0;
  for (;;) {
    if (pos >= body.size()) throw std::runtime_error("The upload ends before its first boundary");
    const std::string_view line = NextLine(body, pos);
    if (line == closing) {
      upload.State = TUpload::TState::ClosedFirst;
      return upload;
    }
    if (line == opening) break;
  }

  // Each part: header lines, a blank line, the content up to CRLF "--" boundary.
  const std::string delimiter = "\r\n" + opening;
  for (;;) {
    TUploadPart part;
    bool headersEnded = false;
    while (pos < body.size()) {
      const std::string_view line = NextLine(body, pos);
      if (line.empty()) {
        headersEnded = true;
        break;
      }
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-disposition")) {
        const std::string_view value = line.substr(colon + 1);
        bool found = false;
        part.FieldName = HeaderParameter(value, "name", found);
        part.FileName = HeaderParameter(value, "filename", part.HasFileName);
      }
    }
    if (!headersEnded) break;  // cut off in its headers
    const size_t end = body.find(delimiter, pos);
    if (end == std::string_view::npos) break;  // cut off in its content
    part.Content = body.substr(pos, end - pos);
    upload.Parts.push_back(std::move(part));
    pos = end + delimiter.size();
    if (body.substr(pos, 2) == "--") break;  // closing delimiter
    // Transport padding, then the line break that ends the delimiter line.
    NextLine(body, pos);
  }
  return upload;
}

}  // namespace kestrova
