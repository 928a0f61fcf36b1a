#pragma once
// What a route handler sees of one HTTP request and fills in for its answer.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrova {

// The request methods the server tells apart; hcUnknown is also the "any method" of a route.
enum class THTTPCommand : uint8_t { hcUnknown, hcHEAD, hcGET, hcPOST, hcDELETE, hcPUT, hcTRACE, hcOPTIONS };

THTTPCommand CommandFromMethod(std::string_view method);

struct TByteRange {
  // Either bound may be missing: "500-" (from 500 to the end), "-500" (the last 500 bytes).
  std::optional<uint64_t> First;
  std::optional<uint64_t> Last;
};

// A request body read while the handler runs (uploads), instead of whole into TWebRequest::Body.
class TBodyReader {
 public:
  virtual ~TBodyReader() = default;
  // Up to size bytes into buffer; 0 once the body has ended. Throws when the body cannot be read
  // (the connection failed or stalled, the body is malformed or too large).
  virtual size_t Read(char* buffer, size_t size) = 0;
};

struct TWebRequest {
  THTTPCommand Command = THTTPCommand::hcUnknown;
  std::string Method;     // as received, e.g. "GET"
  std::string Target;     // the raw request target, query included
  std::string Path;       // Target up to the first "?", not decoded (what routes match)
  std::string Query;      // after the first "?", not decoded
  std::string Document;   // Path percent-decoded (for handlers that name files)
  int VersionMajor = 1;
  int VersionMinor = 1;
  // Header fields in the order received, names as written by the client.
  std::vector<std::pair<std::string, std::string>> Headers;
  // The same as "Name: value" lines.
  std::vector<std::string> RawHeaders;
  std::string UserAgent;
  std::string ContentType;
  std::string Body;                    // the whole body, unless BodyStream is set
  TBodyReader* BodyStream = nullptr;   // the body still to be read, for uploads
  std::string RemoteAddress;  // IPv4-mapped addresses written as IPv4
  uint16_t RemotePort = 0;
  // Sub-matches of the route pattern that answered ([0] is the whole path).
  std::vector<std::string> Matches;

  // First header of that name, compared without regard to case; empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The Range header's byte ranges; empty when absent or not of the "bytes=" form.
  std::vector<TByteRange> Ranges() const;
  // An url-encoded body split at "&" with "+" as blank and percent escapes decoded, followed by
  // the parameters of the query string.
  std::vector<std::string> Params() const;
};

// An answer body: nothing, a text, embedded bytes (sent from where they lie), or a stream sent
// from an offset for a length (a media file; it is read in pieces, never whole).
struct TStreamBody {
  std::unique_ptr<std::istream> Stream;
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

struct TWebResponse {
  int ResponseNo = 200;
  std::string ResponseText;  // reason phrase; empty: the usual one for ResponseNo
  std::string ContentType;   // empty: "text/html; charset=" + CharSet (or utf-8) when there is a body
  std::string CharSet;       // appended to a text/ type that names none
  std::vector<std::pair<std::string, std::string>> CustomHeaders;
  std::string LastModified;  // an HTTP date, or empty
  std::string Location;      // for redirects
  std::optional<uint64_t> ContentLength;  // set only to override the body's own length
  bool CloseConnection = false;
  // The handler took over the connection and wrote its own answer (the WebSocket).
  bool Detached = false;

  std::variant<std::monostate, std::string, std::span<const unsigned char>, TStreamBody> Content;

  void SetText(std::string text) { Content = std::move(text); }
  void SetBytes(std::span<const unsigned char> bytes) { Content = bytes; }
  // Opens the file; false (and nothing set) when it cannot be read.
  bool SetFile(const std::filesystem::path& path, uint64_t offset, uint64_t length);
  void SetStream(std::unique_ptr<std::istream> stream, uint64_t offset, uint64_t length);
  void Redirect(std::string url);
  void AddHeader(std::string name, std::string value) { CustomHeaders.emplace_back(std::move(name), std::move(value)); }
  bool HasContent() const { return !std::holds_alternative<std::monostate>(Content); }
  uint64_t BodySize() const;
};

// The usual reason phrase of a status code ("Not Found"); "Unknown" for codes without one.
std::string_view ReasonPhrase(int status);

}  // namespace kestrova
