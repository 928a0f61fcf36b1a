/*
 * Checks and repairs UTF-8 one sequence at a time. Both public functions walk the text from the
 * front and judge every multi-byte sequence by one shared routine, so they agree on what is well
 * formed; the strict one stops at the first fault, the lenient one replaces it and goes on.
 */
#include "text/utf8.h"

#include <cstdint>

namespace kestrova {
namespace {

// Length of the well-formed sequence starting at i, or 0 with bad = bytes of the maximal
// ill-formed subpart (at least 1).
size_t SequenceAt(std::string_view s, size_t i, size_t& bad) {
  const auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) return 1;
  size_t len;
  // Only the second byte's range depends on the lead byte; later bytes take the full 80 to BF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    const auto c = static_cast<uint8_t>(s[i + k]);
    const uint8_t from = k == 1 ? lo : 0x80;
    const uint8_t to = k == 1 ? hi : 0xBF;
    if (c < from || c > to) {
      // The offending byte is not counted, so it is examined again as a possible start: E2 41
      // gives bad = 1 and the letter A survives.
      bad = k;
      return 0;
    }
  }
  return len;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII runs are the common case.
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t bad = 0;
    const size_t len = SequenceAt(bytes, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string DecodeUtf8Lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad = 0;
    const size_t len = SequenceAt(bytes, i, bad);
    if (len == 0) {
      text += "\xEF\xBF\xBD";
      i += bad;
    } else {
      text.append(bytes.substr(i, len));
      i += len;
    }
  }
  return text;
}

}  // namespace kestrova
