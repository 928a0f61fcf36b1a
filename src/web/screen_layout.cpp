#include "web/screen_layout.h"

#include <charconv>

#include "web/json_text.h"

namespace kestrova {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

void AppendNumber(std::string& out, float value) {
  char digits[32];
  // JSON has no infinities or NaN; the regions' editor never makes them, a file is clamped.
  if (!(value == value) || value > 1e9f || value < -1e9f) value = 0;
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

std::string ScreenLayoutJson(const TScreenLayoutSnapshot& snapshot) {
  std::string out = "{\"version\":" + std::to_string(snapshot.Version) + ",\"profile\":";
  AppendJsonString(out, snapshot.Profile);
  out += ",\"width\":" + std::to_string(GamePadScreenWidth) + ",\"height\":" + std::to_string(GamePadScreenHeight) +
         ",\"regions\":[";
  for (size_t i = 0; i < snapshot.Boxes.size(); ++i) {
    const TLayoutBox& box = snapshot.Boxes[i];
    if (i > 0) out += ',';
    out += "{\"caption\":";
    AppendJsonString(out, box.Caption);
    out += ",\"left\":";
    AppendNumber(out, box.Left);
    out += ",\"top\":";
    AppendNumber(out, box.Top);
    out += ",\"right\":";
    AppendNumber(out, box.Right);
    out += ",\"bottom\":";
    AppendNumber(out, box.Bottom);
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<uint64_t> SinceVersion(std::string_view query) {
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    constexpr std::string_view kName = "since=";
    if (pair.substr(0, kName.size()) != kName) continue;
    const std::string_view digits = pair.substr(kName.size());
    uint64_t version = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return version;
  }
  return std::nullopt;
}

void AnswerScreenLayout(const IScreenLayout* layout, const TWebRequest& request, TWebResponse& response) {
  if (!layout) {
    response.ResponseNo = 404;
    response.ContentType = kJsonType;
    response.SetText("{\"error\":\"Kestrova shows no screen layout here.\"}");
    return;
  }
  response.AddHeader("Cache-Control", "no-store");
  // The page polls about once a second: an unchanged layout costs a version compare.
  if (const auto since = SinceVersion(request.Query); since && *since == layout->Version()) {
    response.ResponseNo = 204;
    return;
  }
  response.ContentType = kJsonType;
  response.SetText(ScreenLayoutJson(*layout->Snapshot()));
}

}  // namespace kestrova
