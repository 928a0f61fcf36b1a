#include "settings/settings_values.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "text/ascii_case.h"

namespace kestrova {
namespace {

std::string_view Trim(std::string_view text) { return TrimAscii(text, " \t\r\n"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number (sign, digits, ".", exponent); from_chars alone would also take
// "infinity" and "nan(...)", which are not forms of this file.
std::optional<double> ParseDecimal(std::string_view text) {
  bool negative = false;
  // from_chars does not accept a leading "+", so the sign is taken off here. A second sign, as in
  // "+-5", fails the check below.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return std::nullopt;
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general);
  // A number followed by anything else is refused: "12,5" stops at the comma. So is "1e999", which
  // is out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<int32_t> ParseSettingsInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Negative numbers reach one further: "-2147483648" is accepted and "2147483648" is not. The
  // arithmetic is 64 bits wide because the magnitude 2147483648 does not fit an int32_t.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(value);
}

std::optional<double> ParseSettingsFloat(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return 0.0;
  if (EqualsIgnoringCase(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (EqualsIgnoringCase(text, "inf")) return std::numeric_limits<double>::infinity();
  if (EqualsIgnoringCase(text, "-inf")) return -std::numeric_limits<double>::infinity();
  return ParseDecimal(text);
}

std::optional<bool> ParseSettingsBoolean(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoringCase(text, "true")) return true;
  if (EqualsIgnoringCase(text, "false")) return false;
  // Empty text ends up here and gives nullopt, unlike in ParseSettingsFloat. "0.5" and "2" both
  // read as true.
  std::optional<double> number = ParseDecimal(text);
  if (!number) return std::nullopt;
  return *number != 0.0;
}

std::string FormatSettingsInteger(int32_t value) { return std::to_string(value); }

std::string FormatSettingsFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // The float is widened first and 15 digits show its error: 0.1f comes out as 0.100000001490116.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::general, 15);
  if (error != std::errc()) throw TSettingsError("Cannot format a number for the settings file.");
  return std::string(buffer, end);
}

double RoundSettingsDecimal(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  // 2.25 at one decimal becomes 22.5, then 23, then 2.3. -0.04 gives a negative zero, which the
  // next line turns into 0.
  const double rounded = std::round(value * scale) / scale;
  return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

std::string FormatSettingsDecimal(double value, int decimals) {
  // Rounding in double removes a float's tail: 0.35f arrives as 0.34999999 and, at two decimals,
  // becomes the double that prints as "0.35".
  const double rounded = RoundSettingsDecimal(value, decimals);
  if (!std::isfinite(rounded)) return FormatSettingsFloat(static_cast<float>(rounded));
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded);
  if (error != std::errc()) throw TSettingsError("Cannot format a number for the settings file.");
  return std::string(buffer, end);
}

std::string FormatSettingsBoolean(bool value) { return value ? "true" : "false"; }

}  // namespace kestrova
