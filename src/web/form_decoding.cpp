/*
 * Turns url-encoded text into plain bytes in one pass, cutting form data at "&" before decoding so
 * that a "%26" stays inside its parameter.
 */
#include "web/form_decoding.h"

namespace kestrova {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie within text: "%41" has i + 2 = 2 below size 3 and gives 4 * 16 + 1 =
    // 65, while "%4" is copied unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Decoded output is not scanned again: "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(plusAsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::vector<std::string> DecodeFormParams(std::string_view text) {
  // A trailing "&" adds no empty parameter; one between two "&" does.
  std::vector<std::string> params;
  size_t start = 0;
  while (start < text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string_view::npos) amp = text.size();
    params.push_back(PercentDecode(text.substr(start, amp - start), true));
    start = amp + 1;
  }
  return params;
}

}  // namespace kestrova
