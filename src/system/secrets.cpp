/*
 * Writes bytes as hexadecimal text, and compares secrets without stopping at the first difference.
 */
#include "system/secrets.h"

namespace kestrova {

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  // Unsigned, so that b >> 4 stays within 0 to 15: 0xAF gives "a", then "f".
  for (unsigned char b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // A differing bit, once set, is never cleared, so the loop needs no early exit.
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace kestrova
