#include "web/web_request.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "web/form_decoding.h"
#include "text/ascii_case.h"

namespace kestrova {
namespace {

std::string_view Trim(std::string_view s) { return TrimAscii(s, " \t"); }

std::optional<uint64_t> ReadNumber(std::string_view s) {
  uint64_t value = 0;
  if (s.empty()) return std::nullopt;
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be digits: "12x" stops at the "x" and is refused, as is
  // 18446744073709551616, one more than 64 bits hold.
  if (err != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

THTTPCommand CommandFromMethod(std::string_view method) {
  static constexpr std::pair<std::string_view, THTTPCommand> kMethods[] = {
      {"HEAD", THTTPCommand::hcHEAD},     {"GET", THTTPCommand::hcGET},
      {"POST", THTTPCommand::hcPOST},     {"DELETE", THTTPCommand::hcDELETE},
      {"PUT", THTTPCommand::hcPUT},       {"TRACE", THTTPCommand::hcTRACE},
      {"OPTIONS", THTTPCommand::hcOPTIONS}};
  // Methods are compared with regard to case, so "get" yields hcUnknown.
  for (const auto& [name, command] : kMethods)
    if (method == name) return command;
  return THTTPCommand::hcUnknown;
}

std::string TWebRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (EqualsIgnoringCase(key, name)) return value;
  return {};
}

// Tells an absent header from one sent empty, which Header returns alike.
bool TWebRequest::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return EqualsIgnoringCase(h.first, name); });
}

std::vector<TByteRange> TWebRequest::Ranges() const {
  std::vector<TByteRange> ranges;
  // Kept in a local because text and the parts cut from it are views into this string.
  const std::string header = Header("Range");
  std::string_view text = Trim(header);
  if (text.size() < 6 || !EqualsIgnoringCase(text.substr(0, 6), "bytes=")) return ranges;
  text.remove_prefix(6);
  while (!text.empty()) {
    // Without a comma, find returns npos, and min turns that into "the rest of the text".
    const size_t comma = std::min(text.find(','), text.size());
    const std::string_view part = Trim(text.substr(0, comma));
    // Skips the part and its comma: "0-99,200-" leaves "200-". After the last part the clamp stops
    // the view from being cut past its end.
    text.remove_prefix(std::min(comma + 1, text.size()));
    const size_t dash = part.find('-');
    // One bad part discards the ranges gathered so far; the empty part in "0-99,,200-" does this.
    if (dash == std::string_view::npos) return {};
    TByteRange range{ReadNumber(Trim(part.substr(0, dash))), ReadNumber(Trim(part.substr(dash + 1)))};
    if (!range.First && !range.Last) return {};
    // "9-5" is refused, while "5-5" stands for a single byte. Bounds are not compared with a file
    // size, which is unknown here.
    if (range.First && range.Last && *range.Last < *range.First) return {};
    ranges.push_back(range);
  }
  return ranges;
}

std::vector<std::string> TWebRequest::Params() const {
  // The body counts only when it is declared as a form.
  const std::string type = AsciiLower(ContentType);
  std::vector<std::string> params;
  // Searched for rather than compared, since the type may carry a suffix such as ";
  // charset=utf-8".
  if (type.find("application/x-www-form-urlencoded") != std::string::npos) params = DecodeFormParams(Body);
  for (auto& p : DecodeFormParams(Query)) params.push_back(std::move(p));
  return params;
}

bool TWebResponse::SetFile(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  // Returns before SetStream, so a failed open leaves the earlier content in place.
  if (!*file) return false;
  SetStream(std::move(file), offset, length);
  return true;
}

// Takes ownership of the stream and only records offset and length; nothing is sought or read yet.
void TWebResponse::SetStream(std::unique_ptr<std::istream> stream, uint64_t offset, uint64_t length) {
  Content = TStreamBody{std::move(stream), offset, length};
}

void TWebResponse::Redirect(std::string url) {
  ResponseNo = 302;
  Location = std::move(url);
}

uint64_t TWebResponse::BodySize() const {
  if (const auto* text = std::get_if<std::string>(&Content)) return text->size();
  if (const auto* bytes = std::get_if<std::span<const unsigned char>>(&Content)) return bytes->size();
  // The length given to SetStream is reported as it stands, without measuring the stream.
  if (const auto* stream = std::get_if<TStreamBody>(&Content)) return stream->Length;
  return 0;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace kestrova
