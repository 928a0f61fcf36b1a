#pragma once
// Reading an uploaded "multipart/form-data" body into its parts, as the body arrives.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct TUploadPart {
  std::string FieldName;  // the "name" of its Content-Disposition
  std::string FileName;   // the "filename" as sent; empty for a plain form field
  bool HasFileName = false;
  std::string Content;  // the part's bytes (ParseUpload only; a TPartSink gets them in pieces)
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

// Where a TMultipartReader hands the parts as they arrive. Each call returns false to stop the
// reading there (nothing more is handed over).
class TPartSink {
 public:
  virtual ~TPartSink() = default;
  // A part's headers were read (part.Content is empty).
  virtual bool Begin(const TUploadPart& part) = 0;
  // The next bytes of the part begun last, in pieces of any size.
  virtual bool Content(std::string_view bytes) = 0;
  // The part's closing delimiter came: its content is complete. A part that the body cuts off
  // gets no End.
  virtual bool End() = 0;
};

// Splits a body fed in pieces of any size. The lines before the first boundary line are skipped;
// a line is the first boundary when it equals "--" + boundary exactly. Memory stays bounded
// whatever the body holds: a part's header block longer than MaxPartHeaders ends the reading.
class TMultipartReader {
 public:
  static constexpr size_t MaxPartHeaders = 64 * 1024;

  TMultipartReader(std::string_view contentType, TPartSink& sink);
  // NoBoundary from the start; ClosedFirst once the closing boundary came first.
  TUpload::TState State() const { return Result; }
  // False once nothing more will be read: the closing delimiter came, the sink stopped, or the
  // body cannot be read on.
  bool Wants() const { return Step != TStep::Done; }
  void Feed(std::string_view bytes);
  // The body ended. Throws std::runtime_error when it ended before any boundary line.
  void Finish();

 private:
  enum class TStep { Preamble, Headers, Content, AfterDelimiter, Padding, Done };
  void Run(bool atEnd);
  // The next line of Pending without its line break (and CR) and the bytes it takes; at the end
  // of the body the bytes left are the last line. A line longer than bound keeps only its length
  // (LineOverflow). False when no whole line is there yet.
  bool TakeLine(bool atEnd, size_t bound, std::string_view& line, size_t& taken);
  void PreambleLine(std::string_view line);
  void HeaderLine(std::string_view line);
  void NextPart();
  void Stop() { Step = TStep::Done; }

  TPartSink& Sink;
  TUpload::TState Result = TUpload::TState::Parts;
  TStep Step = TStep::Preamble;
  bool BoundarySeen = false;
  std::string Opening, Closing, Delimiter;
  std::string Pending;       // bytes fed and not yet handed on
  size_t Scanned = 0;        // bytes of Pending already searched for a line break
  size_t LineOverflow = 0;   // bytes of the current line dropped past its bound
  size_t HeaderBytes = 0;    // of the current part's header block
  TUploadPart Part;
};

// The whole body at once: its complete parts. A part that the body cuts off before its closing
// delimiter is not returned (its bytes would be incomplete). Throws std::runtime_error when the
// body ends before any boundary line.
TUpload ParseUpload(std::string_view contentType, std::string_view body);

}  // namespace kestrova
