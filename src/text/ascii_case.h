#pragma once
// ASCII text helpers. Case-insensitive handling of protocol words (header names, file extensions, settings keywords):
// ASCII letters only and no locale, so every machine gives the same answers.

#include <string>
#include <string_view>

namespace kestrova {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Removes the characters of front from the start and those of back from the end.
inline std::string_view TrimAscii(std::string_view text, std::string_view front, std::string_view back) {
  while (!text.empty() && front.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && back.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}
inline std::string_view TrimAscii(std::string_view text, std::string_view chars) {
  return TrimAscii(text, chars, chars);
}

}  // namespace kestrova
