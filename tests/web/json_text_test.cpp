/*
 * Checks that AppendJsonString quotes text, escapes special characters and passes UTF-8 bytes
 * through unchanged.
 */
#include "web/json_text.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(JsonTextTest, EscapesWhatJsonNeeds) {
  std::string out;
  AppendJsonString(out, std::string_view("a\"\\\x01\t\xc3\xa9", 7));
  EXPECT_EQ(out, "\"a\\\"\\\\\\u0001\\t\xc3\xa9\"");
}

}  // namespace
}  // namespace kestrova
