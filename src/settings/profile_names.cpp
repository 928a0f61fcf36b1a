/*
 * Checks, compares and makes profile names. Text is decoded into code points for the length and
 * character rules and for case folding, then encoded back into UTF-8. ProfileNameProblem holds the
 * rules, and ProfileNameFrom repairs a text step by step and puts the result through that same
 * check, so a rule added there also guards the names made here. Names in the pattern of files that
 * were moved aside are refused by the one and altered by the other.
 */
#include "settings/profile_names.h"

#include <optional>
#include <vector>

#include "text/ascii_case.h"
#include "text/utf8.h"

namespace kestrova {
namespace {

// Code points of text that IsValidUtf8 accepted.
std::vector<char32_t> CodePoints(std::string_view text) {
  // The lead byte alone decides how many bytes are read, with no check against the end, so text
  // that is not valid UTF-8 could be read past its end. The bytes C3 A9 give length 2 and (0x03 <<
  // 6) | 0x29 = 0xE9.
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(c);
    i += length;
  }
  return points;
}

// The inverse of CodePoints for one character: 0xE9 becomes 0xC0 | 0x03 and 0x80 | 0x29, the bytes
// C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8(const std::vector<char32_t>& points) {
  std::string out;
  for (char32_t c : points) AppendUtf8(out, c);
  return out;
}

// Of a pair of neighbours, upper case at the even (or odd) code point.
char32_t UpperEven(char32_t c) { return c % 2 == 1 ? c - 1 : c; }
// Blocks differ in where their pairs begin: UpperEven takes 0x101 to 0x100, while this takes 0x13A
// to 0x139. A character already in upper case comes back unchanged from the function that fits its
// block.
char32_t UpperOdd(char32_t c) { return c % 2 == 0 ? c - 1 : c; }

// Simple upper-case mapping, as Windows file systems compare names.
char32_t Upper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c == 0xB5) return 0x39C;  // micro sign: Greek capital mu
  // 0xF7 is the division sign, which sits among the letters but has no case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return 'I';  // dotless i
    if (c == 0x17F) return 'S';  // long s
    // These are not the lower half of a pair. Without this line UpperOdd would turn 0x178, the
    // capital of 0xFF, into 0x177.
    if (c == 0x138 || c == 0x149 || c == 0x178) return c;
    if (c < 0x138 || (c >= 0x14A && c <= 0x177)) return UpperEven(c);
    return UpperOdd(c);
  }
  // Subtracting 32 from the final sigma would give 0x3A2, which is no letter.
  if (c >= 0x3B1 && c <= 0x3CB) return c == 0x3C2 ? 0x3A3 : c - 32;  // final sigma is a sigma
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return UpperEven(c);
  // The pairs start at an odd code point here, so 0x4C2 becomes 0x4C1; 0x4C0 pairs with 0x4CF
  // instead, on the next line.
  if (c >= 0x4C1 && c <= 0x4CE) return UpperOdd(c);
  if (c == 0x4CF) return 0x4C0;
  if (c >= 0x4D0 && c <= 0x52F) return UpperEven(c);
  if (c >= 0x561 && c <= 0x586) return c - 48;
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return UpperEven(c);
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool IsSeparator(char32_t c) { return c == '/' || c == '\\'; }
constexpr std::string_view ForbiddenOnWindows = "<>:\"|?*";
// Without the range test the cast would cut larger code points down to a byte: 0x13C would become
// 0x3C and be taken for "<".
bool IsForbidden(char32_t c) { return c < 0x80 && ForbiddenOnWindows.find(static_cast<char>(c)) != std::string_view::npos; }

// The length of the device name that text starts with, when Windows takes the file name as that
// device: the part before the first dot, blanks at its end ignored. 0 when it is none.
size_t DeviceNameLength(std::string_view name) {
  // "con .txt" is cut to "con " and then to "con", so the result is 3. ProfileNameFrom uses that
  // length as the place for its underscore.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (EqualsIgnoringCase(base, device)) return base.size();
  if (base.size() >= 4 && (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT"))) {
    const std::string_view number = base.substr(3);
    // Exactly one digit counts, so COM1 is a device name and COM10 is not.
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return base.size();
    // Superscript one, two and three count as digits there.
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return base.size();
  }
  return 0;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

bool IsMovedAsideName(std::string_view stem) {
  constexpr std::string_view marker = " broken ";
  constexpr size_t stampLength = 15;  // YYYYMMDD-HHMMSS
  // The marker has 8 bytes and the stamp 15, so anything under 23 is refused; this also keeps the
  // subtractions below from wrapping around.
  if (stem.size() < marker.size() + stampLength) return false;
  const std::string_view stamp = stem.substr(stem.size() - stampLength);
  if (stem.substr(stem.size() - stampLength - marker.size(), marker.size()) != marker) return false;
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    // Only the shape is checked, a hyphen at index 8 and digits elsewhere, so a stamp that is no
    // real date matches too.
    if (i == 8 ? stamp[i] != '-' : !digit) return false;
  }
  return true;
}

// The order of the tests matters. An empty name must go first because front and back need a
// character, and UTF-8 must be checked before CodePoints runs. Control characters are refused
// before any message quotes the name.
std::string ProfileNameProblem(std::string_view name) {
  if (name.empty()) return "A profile needs a name.";
  if (!IsValidUtf8(name)) return "A profile name must be text; this one holds bytes that are not UTF-8.";
  const std::vector<char32_t> points = CodePoints(name);
  for (char32_t c : points)
    if (IsControl(c)) return "A profile name cannot hold control characters (line breaks, tabs and the like).";
  const std::string refused = Quoted(name) + " cannot be a profile name: ";
  if (points.size() > MaxProfileNameLength)
    return refused + "a name can be at most " + std::to_string(MaxProfileNameLength) + " characters long.";
  for (char32_t c : points)
    if (IsSeparator(c)) return refused + "a name cannot hold / or \\.";
  for (char32_t c : points)
    if (IsForbidden(c)) return refused + "a name cannot hold any of < > : \" | ? *.";
  // Both names would also fail the test for a final dot; coming first gives the user the more
  // fitting reason.
  if (name == "." || name == "..") return refused + "it names a folder.";
  if (name.front() == ' ' || name.back() == ' ') return refused + "a name cannot begin or end with a space.";
  if (name.back() == '.') return refused + "a name cannot end with a dot.";
  if (DeviceNameLength(name) > 0) return refused + "Windows keeps it for a device.";
  if (IsMovedAsideName(name))
    return refused + "names that end in \"broken\" and a date and time are kept for damaged files set aside.";
  return {};
}

std::string FoldProfileName(std::string_view name) {
  // CodePoints cannot take such text, so only the ASCII letters are folded and the other bytes
  // stay as they are.
  if (!IsValidUtf8(name)) {
    std::string folded(name);
    for (char& c : folded)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return folded;
  }
  std::vector<char32_t> points = CodePoints(name);
  for (char32_t& c : points) c = Upper(c);
  return Utf8(points);
}

bool SameProfileName(std::string_view a, std::string_view b) { return FoldProfileName(a) == FoldProfileName(b); }

std::string ProfileNameFrom(std::string_view text, size_t room) {
  std::vector<char32_t> points = CodePoints(DecodeUtf8Lossy(text));
  for (char32_t& c : points)
    if (IsControl(c) || IsSeparator(c) || IsForbidden(c)) c = '_';
  // A room of 10 leaves 54 characters. At 64 or more the subtraction would give zero or wrap
  // around, so the limit becomes 1.
  const size_t limit = room < MaxProfileNameLength ? MaxProfileNameLength - room : 1;
  std::string name;
  // One repair can call for another, so the steps repeat until a pass changes nothing. "NUL." with
  // 60 letters after it has 64 characters; the underscore makes 65, and the next pass cuts the
  // last one off.
  for (bool changed = true; changed;) {
    changed = false;
    if (points.size() > limit) {
      points.resize(limit);
      changed = true;
    }
    while (!points.empty() && points.front() == ' ') {
      points.erase(points.begin());
      changed = true;
    }
    while (!points.empty() && (points.back() == ' ' || points.back() == '.')) {
      points.pop_back();
      changed = true;
    }
    name = Utf8(points);
    if (const size_t device = DeviceNameLength(name); device > 0) {
      // The device length is in bytes but points holds characters: "COM" with a superscript one is
      // 5 bytes and 4 characters, so the underscore goes in at 4.
      const size_t at = CodePoints(std::string_view(name).substr(0, device)).size();
      points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), '_');
      changed = true;
    } else if (IsMovedAsideName(name)) {
      points.back() = '_';  // the last digit of the time: no longer that pattern, same length
      changed = true;
    }
  }
  // Text such as " . " ends up here with nothing left, which the check refuses as an empty name.
  if (!ProfileNameProblem(name).empty()) return "Imported";
  return name;
}

}  // namespace kestrova
