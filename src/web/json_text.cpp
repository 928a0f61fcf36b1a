/*
 * Builds one JSON string literal byte by byte at the end of the caller's buffer, leaving what the
 * buffer already holds untouched.
 */
#include "web/json_text.h"

#include <cstdio>

namespace kestrova {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up never compare as negative and fall under 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace kestrova
