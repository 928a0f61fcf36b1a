/*
 * Pins how settings values turn into text and back: what the parsers accept, what the formatters
 * write, and that written values survive the return trip. The parse tests walk tables of a text
 * and an expected optional, where nullopt means that the text is refused. Several write tests pass
 * the text on to the parser, so a change made on one side alone shows up. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "settings/settings_values.h"

namespace kestrova {
namespace {

struct IntegerCase {
  const char* Text;
  std::optional<int32_t> Expected;
};

// The limits and their neighbours pin the range: 2147483647 is read, while 2147483648 is refused
// rather than wrapped or clamped. Spaces, tabs and line ends around the number are skipped, but "-
// 5" has its space inside and fails.
TEST(SettingsValues, IntegersReadAsSigned32BitDecimal) {
  const IntegerCase cases[] = {
      {"0", 0},
      {"-1", -1},
      {" 42 ", 42},
      {"\t7\r\n", 7},
      {"+7", 7},
      {"2293760", 2293760},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"+-5", std::nullopt},
      {"- 5", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    // The quotes make an empty or blank text visible in the failure message.
    EXPECT_EQ(ParseSettingsInteger(c.Text), c.Expected) << "text '" << c.Text << "'";
  }
}

struct FloatCase {
  const char* Text;
  std::optional<double> Expected;  // NaN compares through isnan below
};

// Empty and blank texts read as 0.0 here, while the integer parser refuses both. "inf" is a known
// word but "infinity" is not, and 1e999, too large for a double, is refused rather than read as
// infinity.
TEST(SettingsValues, FloatsReadWithDotAndSpecialWords) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FloatCase cases[] = {
      {"", 0.0},          {"   ", 0.0},        {"12.5", 12.5},     {" 12.5 ", 12.5},  {"100", 100.0},
      {"-0.5", -0.5},     {"+3", 3.0},         {".25", 0.25},      {"1e3", 1000.0},   {"1.5E-2", 0.015},
      {"NaN", nan},       {"nan", nan},        {"NAN", nan},       {"INF", inf},      {"inf", inf},
      {"Inf", inf},       {"-INF", -inf},      {"-inf", -inf},     {"1,5", std::nullopt},
      {"abc", std::nullopt}, {"infinity", std::nullopt}, {"nan(1)", std::nullopt}, {"12.5px", std::nullopt},
      {"1e999", std::nullopt}, {"--1", std::nullopt}, {"0x1p3", std::nullopt},
  };
  for (const FloatCase& c : cases) {
    std::optional<double> got = ParseSettingsFloat(c.Text);
    // Stops the test on a mismatch, so past the next line both optionals hold a value and can be
    // dereferenced.
    ASSERT_EQ(got.has_value(), c.Expected.has_value()) << "text '" << c.Text << "'";
    if (!got) continue;
    // NaN equals nothing, itself included, so EXPECT_EQ would fail on a correct result.
    if (std::isnan(*c.Expected)) {
      EXPECT_TRUE(std::isnan(*got)) << c.Text;
    } else {
      // Compared without a tolerance: the parser must give the very double the compiler makes of
      // the literal, also for 0.015, which binary cannot hold exactly.
      EXPECT_EQ(*got, *c.Expected) << c.Text;
    }
  }
}

struct BooleanCase {
  const char* Text;
  std::optional<bool> Expected;
};

// A number is true unless it is zero. "0.5" gives true, so it must not be cut to an integer first.
// The empty text stays nullopt, although the float parser reads it as 0.0.
TEST(SettingsValues, BooleansReadAsWordsInAnyCaseOrNumbers) {
  const BooleanCase cases[] = {
      {"true", true},   {"TRUE", true},   {"True", true},   {" true ", true}, {"false", false},
      {"FALSE", false}, {"False", false}, {"1", true},      {"0", false},     {"2", true},
      {"-1", true},     {"0.0", false},   {"0.5", true},    {"", std::nullopt}, {"yes", std::nullopt},
      {"t", std::nullopt}, {"truex", std::nullopt},
  };
  for (const BooleanCase& c : cases) {
    EXPECT_EQ(ParseSettingsBoolean(c.Text), c.Expected) << "text '" << c.Text << "'";
  }
}

// Fifteen significant digits are the most that are written, without trailing zeros or a bare dot:
// 100, not 100.000. The product of the three 1048576 is 2^60, which a float holds exactly, but its
// 19 digits are rounded to 1.15292150460685e+18.
TEST(SettingsValues, FloatsWriteTheWidenedValueWithFifteenDigits) {
  const std::pair<float, const char*> cases[] = {
      {100.0f, "100"},
      {12.5f, "12.5"},
      {20.5f, "20.5"},
      {-3.0f, "-3"},
      {0.0f, "0"},
      {0.1f, "0.100000001490116"},  // the float's own value, not the decimal that was typed
      {1e20f, "1.00000002004088e+20"},
      {1048576.0f * 1048576.0f * 1048576.0f, "1.15292150460685e+18"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatSettingsFloat(value), text);
  }
}

TEST(SettingsValues, WrittenFloatsReadBackToTheSameFloat) {
  for (float value : {0.1f, 10.25f, 427.0f, 1.0f / 3.0f, -1e-7f, 3.4e38f}) {
    // Nine significant digits are enough to tell two floats apart, so fifteen bring each value
    // back after the cast, even 1/3, whose written text is not exact.
    std::optional<double> back = ParseSettingsFloat(FormatSettingsFloat(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<float>(*back), value);
  }
}

// The Motion numbers are written as the window shows them: kept to its decimal places.
TEST(SettingsValues, DecimalsWriteTheShortestTextOfTheRoundedValue) {
  const struct {
    double Value;
    // The most places kept; zeros at the end are dropped, so 2.5 with 2 places stays "2.5".
    int Decimals;
    const char* Text;
  } cases[] = {
      {20.0, 1, "20"},          {0.35f, 2, "0.35"},  // the float 0.349999994... is shown as 0.35
      {2.5f, 2, "2.5"},         {20.25, 1, "20.3"},   // half away from zero
      {0.004, 2, "0"},          {-0.004, 2, "0"},     // no "-0"
      {1000.0, 1, "1000"},      {0.1f, 2, "0.1"},
      {1.0 / 3.0, 2, "0.33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatSettingsDecimal(c.Value, c.Decimals), c.Text);
    // Ties the text to the number: for 20.25 with 1 place, "20.3" must parse to exactly the double
    // that RoundSettingsDecimal returns.
    EXPECT_EQ(*ParseSettingsFloat(c.Text), RoundSettingsDecimal(c.Value, c.Decimals));
  }
}

TEST(SettingsValues, IntegersAndBooleansWrite) {
  EXPECT_EQ(FormatSettingsInteger(-1), "-1");
  EXPECT_EQ(FormatSettingsInteger(2293760), "2293760");
  EXPECT_EQ(FormatSettingsBoolean(true), "true");
  EXPECT_EQ(FormatSettingsBoolean(false), "false");
}

// Codes with the top bit set become negative numbers. The loop goes from code to integer to text
// and back, with 0x7FFFFFFF and 0x80000000 on the two sides of the sign change.
TEST(SettingsValues, CodesTravelAsTheSignedIntegerWithTheSameBits) {
  EXPECT_EQ(CodeToSettingsInteger(0xFFFFFFFFu), -1);
  EXPECT_EQ(CodeToSettingsInteger(0x80000000u), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(CodeToSettingsInteger(0x00230000u), 2293760);
  for (uint32_t code : {0u, 1u, 0x00230000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    std::optional<int32_t> read = ParseSettingsInteger(FormatSettingsInteger(CodeToSettingsInteger(code)));
    ASSERT_TRUE(read);
    EXPECT_EQ(SettingsIntegerToCode(*read), code);
  }
}

}  // namespace
}  // namespace kestrova
