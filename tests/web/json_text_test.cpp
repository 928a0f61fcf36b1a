#include "web/json_text.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(JsonTextTest, EscapesWhatJsonNeeds) {
  std::string out;
  AppendJsonString(out, std::string_view("a\"\\\x01\t\xc3\xa9", 7));
  EXPECT_EQ(out, "\"a\\\"\\\\\\u0001\\t\xc3\xa9\"");
}

TEST(JsonTextTest, Utf8Validity) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"));
  EXPECT_FALSE(IsValidUtf8("\xff"));
  EXPECT_FALSE(IsValidUtf8("\xc3"));           // cut off
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));       // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));   // surrogate
  EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

}  // namespace
}  // namespace kestrova
