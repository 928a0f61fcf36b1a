#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(AsciiCaseTest, LowersAsciiLettersOnly) {
  EXPECT_EQ(AsciiLower("Content-Type: TEXT/Html; charset=UTF-8"), "content-type: text/html; charset=utf-8");
  // Bytes of other scripts (here UTF-8 "É") and the signs next to the letter ranges stay as they are.
  EXPECT_EQ(AsciiLower("\xC3\x89@[`{Z"), "\xC3\x89@[`{z");
}

TEST(AsciiCaseTest, EqualsIgnoringCase) {
  EXPECT_TRUE(EqualsIgnoringCase("Content-Disposition", "content-disposition"));
  EXPECT_TRUE(EqualsIgnoringCase("", ""));
  EXPECT_FALSE(EqualsIgnoringCase("inf", "-inf"));
  EXPECT_FALSE(EqualsIgnoringCase("true", "trux"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\x89", "\xC3\xA9"));  // É and é differ beyond ASCII
}

}  // namespace
}  // namespace kestrova
