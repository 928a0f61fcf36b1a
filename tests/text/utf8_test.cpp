/*
 * Runs one table of byte strings through both the validity check and the lossy decoding, so valid
 * input must come back unchanged.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(Utf8Test, ValidityAndReplacement) {
  struct Case {
    std::string Bytes;
    bool Valid;
    std::string Decoded;
  };
  const std::string r = "\xEF\xBF\xBD";
  // Bytes that cannot go together are replaced one by one: A0 may not follow ED, so ED A0 80 gives
  // three. E2 82 is a proper beginning cut short and gives one.
  const Case cases[] = {
      {"", true, ""},
      {"plain {\"a\":1}", true, "plain {\"a\":1}"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a" + r + "b"},
      {"\xC0\xAF", false, r + r},                  // overlong form of "/"
      {"\xED\xA0\x80", false, r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
      {"\xE2\x82", false, r},                      // cut short at the end: one replacement
      {"\xE2\x82" "A", false, r + "A"},
      {"\xF0\x9F\x98", false, r},
      {"\x80\x80", false, r + r},                  // lone continuation bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid);
    EXPECT_EQ(DecodeUtf8Lossy(c.Bytes), c.Decoded);
  }
}

}  // namespace
}  // namespace kestrova
