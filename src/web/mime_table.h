#pragma once
// File extension to MIME type, for the content type of routed answers and media files.

#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrova {

class TMimeTable {
 public:
  // The built-in table plus ".woff", ".woff2" and ".vtt".
  TMimeTable();

  void Add(std::string extension, std::string type);
  // Type for the extension of name (the text from its last "." after the last "/"), compared
  // in lower case; "application/octet-stream" when unknown.
  std::string GetFileMIMEType(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::string> Types;
};

// ".js" for "/a/b.min.js"; empty when the last path segment has no ".".
std::string_view FileExtension(std::string_view name);

}  // namespace kestrova
