/*
 * Maps a file name to a MIME type by its extension. The constructor fills the table, Add extends
 * or overrides it, and GetFileMIMEType cuts the extension off with FileExtension, lowers its case
 * and looks it up. Keys therefore have to be lower case and start with the dot.
 */
#include "web/mime_table.h"

#include <algorithm>

#include "text/ascii_case.h"

namespace kestrova {

// The result includes the dot and is a view into name, so it must not outlive that text. Only the
// last dot counts: "a.tar.gz" gives ".gz". A dot in a folder name is ignored, so "v1.2/readme"
// gives nothing.
std::string_view FileExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && slash > dot) return {};
  return name.substr(dot);
}

TMimeTable::TMimeTable() {
  // The consoles' browsers have been served these exact types for years; keep them.
  static constexpr std::pair<const char*, const char*> kBuiltIn[] = {
      {".css", "text/css"},           {".js", "text/javascript"},     {".ico", "image/x-icon"},
      {".png", "image/x-png"},        {".html", "text/html"},         {".htm", "text/html"},
      {".mp4", "video/mp4"},           {".webm", "video/webm"},        {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},        {".jpe", "image/jpeg"},         {".gif", "image/gif"},
      {".bmp", "image/bmp"},          {".svg", "image/svg+xml"},      {".webp", "image/webp"},
      {".tif", "image/tiff"},         {".tiff", "image/tiff"},        {".txt", "text/plain"},
      {".xml", "text/xml"},           {".json", "application/json"},  {".pdf", "application/pdf"},
      {".zip", "application/x-zip-compressed"},                       {".gz", "application/x-gzip"},
      {".ttf", "application/x-font-ttf"},                             {".otf", "application/x-font-otf"},
      {".eot", "application/vnd.ms-fontobject"},                      {".mp3", "audio/mpeg"},
      {".wav", "audio/x-wav"},        {".ogg", "audio/ogg"},          {".m4a", "audio/mp4"},
      {".mpeg", "video/mpeg"},        {".mpg", "video/mpeg"},         {".avi", "video/x-msvideo"},
      {".mov", "video/quicktime"},    {".m4v", "video/x-m4v"},        {".mkv", "video/x-matroska"},
      {".wasm", "application/wasm"},  {".csv", "text/csv"},
  };
  for (const auto& [ext, type] : kBuiltIn) Types.emplace(ext, type);
  Add(".woff", "application/font-woff");
  Add(".woff2", "application/font-woff2");
  Add(".vtt", "text/vtt");
}

// Replaces the type of an extension already present. The key is stored as given, so one added as
// ".MP4" would never be found.
void TMimeTable::Add(std::string extension, std::string type) { Types[std::move(extension)] = std::move(type); }

// "Clip.MP4" is looked up as ".mp4" and gives "video/mp4". An extension not in the table gets the
// generic binary type, so callers always receive a usable string.
std::string TMimeTable::GetFileMIMEType(std::string_view name) const {
  const std::string ext = AsciiLower(FileExtension(name));
  const auto it = Types.find(ext);
  return it == Types.end() ? "application/octet-stream" : it->second;
}

}  // namespace kestrova
