#pragma once
// Text forms of the settings file's attribute values. Independent of the C locale: files move
// between machines, and a German locale must not turn "12.5" into twelve.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova {

// Any failure to read or write a settings file; the message is meant for the user.
class TSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An attribute whose text does not convert to its type. Offset is where its element starts in
// the parsed text (-1 when unknown), so the document can name the line.
class TSettingsConversionError : public TSettingsError {
 public:
  explicit TSettingsConversionError(const std::string& message, std::ptrdiff_t offset = -1)
      : TSettingsError(message), Offset(offset) {}
  std::ptrdiff_t Offset;
};

// Signed 32-bit decimal with optional sign, blanks around it ignored. nullopt when it does not
// convert (also out of range).
std::optional<int32_t> ParseSettingsInteger(std::string_view text);

// Empty text reads as 0; "NaN", "INF", "-INF" in any case; otherwise a decimal number with "."
// (exponent allowed).
std::optional<double> ParseSettingsFloat(std::string_view text);

// "true"/"false" in any case, or a number: 0 is false, anything else true.
std::optional<bool> ParseSettingsBoolean(std::string_view text);

std::string FormatSettingsInteger(int32_t value);
// The float widened to double, general format, at most 15 significant digits.
std::string FormatSettingsFloat(float value);
// A value kept to a number of decimal places (half away from zero), as a window shows it.
double RoundSettingsDecimal(double value, int decimals);
// The value so rounded, in the shortest text that reads back the same: "20", "2.5", "0.35".
std::string FormatSettingsDecimal(double value, int decimals);
std::string FormatSettingsBoolean(bool value);

// Assignment codes travel as the signed integer with the same 32 bits.
inline int32_t CodeToSettingsInteger(uint32_t code) { return static_cast<int32_t>(code); }
inline uint32_t SettingsIntegerToCode(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace kestrova
