#include "web/multipart_upload.h"

#include <stdexcept>

#include "text/ascii_case.h"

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
      // The search goes on behind the quoted text, so a semicolon inside quotes splits nothing:
      // name="a;b" gives a;b, and the next parameter starts after the closing quote. Without a
      // closing quote the text runs to the end of value.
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

}  // namespace

std::string ContentTypeBoundary(std::string_view contentType) {
  bool found = false;
  return HeaderParameter(contentType, "boundary", found);
}

// sink is kept by reference and must outlive the reader. Without a boundary the reader starts out
// as Done, so Feed and Finish do nothing and only State tells why.
TMultipartReader::TMultipartReader(std::string_view contentType, TPartSink& sink) : Sink(sink) {
  const std::string boundary = ContentTypeBoundary(contentType);
  if (boundary.empty()) {
    Result = TUpload::TState::NoBoundary;
    Stop();
    return;
  }
  Opening = "--" + boundary;
  Closing = Opening + "--";
  // The line break before a boundary belongs to the delimiter, so it never ends up in a part's
  // content.
  Delimiter = "\r\n" + Opening;
}

void TMultipartReader::Feed(std::string_view bytes) {
  if (Step == TStep::Done) return;
  Pending.append(bytes);
  Run(false);
}

void TMultipartReader::Finish() {
  if (Step == TStep::Done) return;
  Run(true);
  Stop();
  if (!BoundarySeen) throw std::runtime_error("The upload ends before its first boundary");
}

bool TMultipartReader::TakeLine(bool atEnd, size_t bound, std::string_view& line, size_t& taken) {
  // Only bytes past Scanned are searched, so a long line fed in small pieces is not searched from
  // its start each time. line points into Pending, so the caller must be through with it before
  // erasing the taken bytes.
  const size_t newline = Pending.find('\n', Scanned);
  if (newline == std::string::npos && !(atEnd && (!Pending.empty() || LineOverflow > 0))) {
    if (Pending.size() > bound) {
      LineOverflow += Pending.size();
      Pending.clear();
    }
    Scanned = Pending.size();
    return false;
  }
  taken = newline == std::string::npos ? Pending.size() : newline + 1;
  line = std::string_view(Pending).substr(0, newline == std::string::npos ? Pending.size() : newline);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

void TMultipartReader::PreambleLine(std::string_view line) {
  if (line == Closing) {
    BoundarySeen = true;
    Result = TUpload::TState::ClosedFirst;
    Stop();
  } else if (line == Opening) {
    BoundarySeen = true;
    NextPart();
  }
}

void TMultipartReader::HeaderLine(std::string_view line) {
  if (line.empty()) {
    Step = Sink.Begin(Part) ? TStep::Content : TStep::Done;
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-disposition")) {
    const std::string_view value = line.substr(colon + 1);
    bool found = false;
    Part.FieldName = HeaderParameter(value, "name", found);
    // An empty filename still sets HasFileName, which tells a file field without a chosen file
    // from a plain form field.
    Part.FileName = HeaderParameter(value, "filename", Part.HasFileName);
  }
}

void TMultipartReader::NextPart() {
  Step = TStep::Headers;
  HeaderBytes = 0;
  Part = TUploadPart();
}

void TMultipartReader::Run(bool atEnd) {
  while (Step != TStep::Done) {
    switch (Step) {
      case TStep::Preamble:
      case TStep::Headers: {
        const bool headers = Step == TStep::Headers;
        // A header block may be long but not endless; a preamble line only needs to be told apart
        // from the boundary lines, so a longer one keeps only its length.
        const size_t bound = headers ? MaxPartHeaders : Closing.size() + 1;
        std::string_view line;
        size_t taken = 0;
        if (!TakeLine(atEnd, bound, line, taken)) {
          // The unfinished line counts too, so a header block without any line break is stopped
          // once more than 65536 bytes of it have come, not only when its line ends.
          if (atEnd || (headers && HeaderBytes + LineOverflow + Pending.size() > MaxPartHeaders)) Stop();
          if (Step == TStep::Done) break;
          return;
        }
        // What is left of a line after bytes were dropped can look like a boundary line by chance,
        // so an overlong preamble line is never compared. Read this before LineOverflow is reset
        // below.
        const bool overflow = LineOverflow > 0;
        if (headers) {
          HeaderBytes += LineOverflow + taken;
          if (HeaderBytes > MaxPartHeaders) {
            Stop();
            break;
          }
          HeaderLine(line);
        } else if (!overflow) {
          PreambleLine(line);
        }
        Pending.erase(0, taken);
        Scanned = 0;
        LineOverflow = 0;
        break;
      }
      case TStep::Content: {
        const size_t found = Pending.find(Delimiter);
        if (found == std::string::npos) {
          if (atEnd) {
            Stop();  // cut off: the part gets no End
            break;
          }
          // All but what may be the start of a delimiter goes on now.
          const size_t ready = Pending.size() - std::min(Pending.size(), Delimiter.size() - 1);
          // With the boundary X the delimiter has 5 bytes, so up to 4 are held back: of 10 pending
          // bytes 6 go to the sink, and a delimiter split between two Feeds is still found.
          if (ready > 0 && !Sink.Content(std::string_view(Pending).substr(0, ready))) {
            Stop();
            break;
          }
          Pending.erase(0, ready);
          return;
        }
        if (found > 0 && !Sink.Content(std::string_view(Pending).substr(0, found))) {
          Stop();
          break;
        }
        Pending.erase(0, found + Delimiter.size());
        // End comes before the bytes behind the delimiter are looked at, so the part counts as
        // complete even when the body stops right here.
        Step = Sink.End() ? TStep::AfterDelimiter : TStep::Done;
        break;
      }
      case TStep::AfterDelimiter:
        if (Pending.size() < 2) {
          if (!atEnd) return;
          Stop();
          break;
        }
        // "--" closes the body; anything else is transport padding up to the line break.
        Step = Pending.compare(0, 2, "--") == 0 ? TStep::Done : TStep::Padding;
        break;
      case TStep::Padding: {
        const size_t newline = Pending.find('\n');
        if (newline == std::string::npos) {
          // Padding is dropped as it comes, so a long run of it does not pile up in Pending.
          Pending.clear();
          if (!atEnd) return;
          Stop();
          break;
        }
        Pending.erase(0, newline + 1);
        Scanned = 0;
        NextPart();
        break;
      }
      case TStep::Done:
        break;
    }
  }
  // Reached only when the step is Done, since waiting for more bytes returns from inside the loop.
  // Whatever follows the end of reading is dropped.
  Pending.clear();
}

namespace {

// Keeps the complete parts whole.
class TCollectingSink : public TPartSink {
 public:
  explicit TCollectingSink(TUpload& upload) : Upload(upload) {}
  bool Begin(const TUploadPart& part) override {
    Current = part;
    return true;
  }
  bool Content(std::string_view bytes) override {
    Current.Content.append(bytes);
    return true;
  }
  bool End() override {
    // A part is stored only here, so one that is cut off stays behind in Current.
    Upload.Parts.push_back(std::move(Current));
    Current = TUploadPart();
    return true;
  }

 private:
  TUpload& Upload;
  TUploadPart Current;
};

}  // namespace

TUpload ParseUpload(std::string_view contentType, std::string_view body) {
  TUpload upload;
  TCollectingSink sink(upload);
  TMultipartReader reader(contentType, sink);
  reader.Feed(body);
  reader.Finish();
  upload.State = reader.State();
  return upload;
}

}  // namespace kestrova
