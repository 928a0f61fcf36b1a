#include "intake/input_message_reader.h"

#include <simdjson.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <limits>
#include <optional>

namespace kestrova {
namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

// The known keys of one kind of object, found by a small open-addressing hash: a message has a few
// dozen keys and each is looked up once per message, so a scan of the table per key would cost
// more than the parse itself.
template <size_t N>
class TKeyTable {
 public:
  constexpr explicit TKeyTable(const std::array<std::string_view, N>& keys) : Keys(keys) {
    static_assert(N < Buckets);
    Slots.fill(-1);
    for (size_t i = 0; i < N; ++i) {
      size_t h = Hash(keys[i]);
      while (Slots[h] >= 0) h = (h + 1) & (Buckets - 1);
      Slots[h] = static_cast<int8_t>(i);
    }
  }
  // The key's index, or -1. Senders write the keys in one order, which the tables follow: the
  // key after the one found last is tried first, before the hash.
  int Find(std::string_view key, int& expected) const {
    if (static_cast<size_t>(expected) < N && Same(Keys[static_cast<size_t>(expected)], key)) return expected++;
    const int i = Find(key);
    if (i >= 0) expected = i + 1;
    return i;
  }
  int Find(std::string_view key) const {
    if (key.empty()) return -1;  // no table holds an empty key
    for (size_t h = Hash(key); Slots[h] >= 0; h = (h + 1) & (Buckets - 1)) {
      if (Same(Keys[static_cast<size_t>(Slots[h])], key)) return Slots[h];
    }
    return -1;
  }

 private:
  // Keys are a few bytes: a plain loop beats a call into the C library's memcmp.
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  static constexpr size_t Buckets = 128;
  // FNV-1a: the keys differ in their last letter only (accX, accY, accZ), which a hash of a few
  // chosen letters would put into neighbouring buckets.
  static constexpr size_t Hash(std::string_view key) {
    uint32_t h = 2166136261u;
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return (h * 2654435769u) >> (32 - 7);
  }
  std::array<std::string_view, N> Keys;
  std::array<int8_t, Buckets> Slots{};
};

// Collects the values of the known keys of one object; the first occurrence of a key wins.
class TKeySlots {
 public:
  template <size_t N>
  TKeySlots(simdjson::dom::object object, const TKeyTable<N>& keys) {
    static_assert(N <= MaxKeys);
    int expected = 0;
    for (auto field : object) {
      const int i = keys.Find(field.key, expected);
      if (i >= 0 && !Present[i]) {
        Present[i] = true;
        Values[i] = field.value;
      }
    }
  }
  bool Has(size_t i) const { return Present[i]; }
  element operator[](size_t i) const { return Values[i]; }

  static constexpr size_t MaxKeys = 28;

 private:
  std::array<element, MaxKeys> Values{};
  std::array<bool, MaxKeys> Present{};
};

// "integer": an integer number in the signed 32-bit range, used as a 32-bit word.
std::optional<uint32_t> ReadInteger(element value) {
  if (value.type() != element_type::INT64) return std::nullopt;
  const int64_t v = int64_t(value);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// "int-text": the value's JSON text as a signed 32-bit integer; fractions, exponents, strings,
// words and out-of-range numbers give the default.
int32_t ReadIntText(element value, int32_t defaultValue) {
  if (value.type() != element_type::INT64) return defaultValue;
  const int64_t v = int64_t(value);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return defaultValue;
  return static_cast<int32_t>(v);
}

// "float": any JSON number; anything else (a quoted number, a word) gives 0. Numbers beyond the
// float range also give 0 rather than an infinity that would poison every later sum.
float ReadFloat(element value) {
  double d;
  switch (value.type()) {
    case element_type::INT64: d = static_cast<double>(int64_t(value)); break;
    case element_type::UINT64: d = static_cast<double>(uint64_t(value)); break;
    case element_type::DOUBLE: d = double(value); break;
    default: return 0.0f;
  }
  if (!(d >= -FLT_MAX && d <= FLT_MAX)) return 0.0f;
  return static_cast<float>(d);
}

float FloatOrZero(const TKeySlots& slots, size_t i) {
  return slots.Has(i) ? ReadFloat(slots[i]) : 0.0f;
}

// GameCube stick values are read as float and truncated toward zero; values that no 32-bit
// integer holds count as unreadable (0) instead of overflowing.
int32_t TruncatedOrZero(const TKeySlots& slots, size_t i) {
  const float f = FloatOrZero(slots, i);
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
  return static_cast<int32_t>(f);
}

void ApplyHold(const TKeySlots& slots, size_t i, TController& controller) {
  if (!slots.Has(i)) return;
  if (auto hold = ReadInteger(slots[i])) controller.SetButtons(*hold);  // a bad "hold" is skipped
}

constexpr TKeyTable<5> TopKeys{std::array<std::string_view, 5>{"wiiUGamePad", "3DS", "wiiRemotes", "gameCubeControllers",
                                                     "wiiUProControllers"}};
enum { kGamePad, k3DS, kRemotes, kGameCubes, kPros };

constexpr TKeyTable<28> GamePadKeys{std::array<std::string_view, 28>{
    "hold",   "tpTouch", "tpValidity", "tpX",   "tpY",   "lStickX", "lStickY", "rStickX", "rStickY", "accX",
    "accY",   "accZ",    "gyroX",      "gyroY", "gyroZ", "angleX",  "angleY",  "angleZ",  "dirXx",   "dirXy",
    "dirXz",  "dirYx",   "dirYy",      "dirYz", "dirZx", "dirZy",   "dirZz",   "volume"}};
enum {
  gHold, gTouch, gValidity, gX, gY, gLX, gLY, gRX, gRY, gAcc, gGyro = gAcc + 3, gAngle = gGyro + 3,
  gDirX = gAngle + 3, gDirY = gDirX + 3, gDirZ = gDirY + 3, gVolume = gDirZ + 3
};

void ReadVector(const TKeySlots& slots, size_t first, TVector3& v) {
  if (slots.Has(first)) v.x = ReadFloat(slots[first]);
  if (slots.Has(first + 1)) v.y = ReadFloat(slots[first + 1]);
  if (slots.Has(first + 2)) v.z = ReadFloat(slots[first + 2]);
}

void ApplyGamePad(simdjson::dom::object object, TWiiUGamePad& pad) {
  const TKeySlots s(object, GamePadKeys);
  ApplyHold(s, gHold, pad);
  // A key that is present but unreadable stores its default; an absent one keeps the old value.
  if (s.Has(gTouch)) pad.tpTouch = ReadIntText(s[gTouch], 0) != 0;
  // Unlike the other keys, a missing tpValidity does not keep the old value: only the Wii U's
  // own page sends it, and a touch without it is valid.
  pad.tpValidity = s.Has(gValidity) ? static_cast<uint8_t>(ReadIntText(s[gValidity], 3)) : 0;
  if (s.Has(gX)) pad.tpX = ReadIntText(s[gX], 0);
  if (s.Has(gY)) pad.tpY = ReadIntText(s[gY], 0);
  ReadVector(s, gAcc, pad.acc);
  ReadVector(s, gGyro, pad.gyro);
  ReadVector(s, gAngle, pad.angle);
  ReadVector(s, gDirX, pad.dirX);
  ReadVector(s, gDirY, pad.dirY);
  ReadVector(s, gDirZ, pad.dirZ);
  if (s.Has(gVolume)) pad.volume = static_cast<uint8_t>(ReadIntText(s[gVolume], 0));
  pad.SetLeftStick(FloatOrZero(s, gLX), FloatOrZero(s, gLY));
  pad.SetRightStick(FloatOrZero(s, gRX), FloatOrZero(s, gRY));
  ++pad.Reports;
}

constexpr TKeyTable<1> HoldOnlyKeys{std::array<std::string_view, 1>{"hold"}};

// Slot from "order": absent means slot 0. An "order" that is not a 32-bit integer ends the
// array like an out-of-range one, since its slot cannot be known.
std::optional<size_t> ReadSlot(bool present, element order) {
  if (!present) return 0;
  auto n = ReadInteger(order);
  if (!n) return std::nullopt;
  const int64_t slot = static_cast<int64_t>(static_cast<int32_t>(*n)) - 1;
  if (slot < 0 || slot > 3) return std::nullopt;
  return static_cast<size_t>(slot);
}

constexpr TKeyTable<3> RemoteKeys{std::array<std::string_view, 3>{"order", "hold", "extension"}};
constexpr TKeyTable<1> ExtensionTypeKeys{std::array<std::string_view, 1>{"type"}};
constexpr TKeyTable<3> NunchukKeys{std::array<std::string_view, 3>{"hold", "stickX", "stickY"}};
constexpr TKeyTable<5> ClassicKeys{std::array<std::string_view, 5>{"hold", "lStickX", "lStickY", "rStickX", "rStickY"}};

void ApplyExtension(simdjson::dom::object extension, TWiiRemote& remote) {
  const TKeySlots t(extension, ExtensionTypeKeys);
  std::string_view type;
  if (!t.Has(0) || t[0].get_string().get(type)) return;  // no "type", or not a string
  if (type == "nunchuk") {
    const TKeySlots s(extension, NunchukKeys);
    ApplyHold(s, 0, *remote.Nunchuk);
    remote.Nunchuk->SetNunchukStick(FloatOrZero(s, 1), FloatOrZero(s, 2));
  } else if (type == "classic") {
    const TKeySlots s(extension, ClassicKeys);
    ApplyHold(s, 0, *remote.Classic);
    remote.Classic->SetLeftStick(FloatOrZero(s, 1), FloatOrZero(s, 2));
    remote.Classic->SetRightStick(FloatOrZero(s, 3), FloatOrZero(s, 4));
  }
}

// Entries that are not objects are skipped; the rest of the array goes on.
template <class Fn>
void ForEachEntry(element value, Fn&& fn) {
  simdjson::dom::array entries;
  if (value.get_array().get(entries)) return;  // not an array: the key is skipped
  for (element entry : entries) {
    simdjson::dom::object object;
    if (entry.get_object().get(object)) continue;
    if (!fn(object)) return;
  }
}

void ApplyRemotes(element value, TControllerSet& set) {
  ForEachEntry(value, [&](simdjson::dom::object entry) {
    const TKeySlots s(entry, RemoteKeys);
    const auto slot = ReadSlot(s.Has(0), s[0]);
    if (!slot) return false;
    TWiiRemote& remote = *set.Remotes[*slot];
    ApplyHold(s, 1, remote);
    simdjson::dom::object extension;
    if (s.Has(2) && !s[2].get_object().get(extension)) ApplyExtension(extension, remote);
    return true;
  });
}

constexpr TKeyTable<6> GameCubeKeys{std::array<std::string_view, 6>{"order",   "hold",   "ctrlStickX",
                                                          "ctrlStickY", "cStickX", "cStickY"}};

void ApplyGameCubes(element value, TControllerSet& set) {
  ForEachEntry(value, [&](simdjson::dom::object entry) {
    const TKeySlots s(entry, GameCubeKeys);
    const auto slot = ReadSlot(s.Has(0), s[0]);
    if (!slot) return false;
    TGameCubeController& pad = *set.GameCubes[*slot];
    ApplyHold(s, 1, pad);
    pad.SetControlStick(TruncatedOrZero(s, 2), TruncatedOrZero(s, 3));
    pad.SetCStick(TruncatedOrZero(s, 4), TruncatedOrZero(s, 5));
    return true;
  });
}

constexpr TKeyTable<6> ProKeys{std::array<std::string_view, 6>{"order", "hold", "lStickX", "lStickY", "rStickX", "rStickY"}};

// A number no double or 64-bit integer holds (1e999, a 30-digit integer) makes the whole text
// unreadable for the JSON reader. Each such number is written as 1e308 with its sign: a float key
// then stores its default, an integer key is skipped, and the other keys of the message still
// apply. Only texts the reader refused for a number come here.
std::string WithReadableNumbers(std::string_view text) {
  auto isNumberChar = [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  };
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      const size_t n = c == '\\' && i + 1 < text.size() ? 2 : 1;
      out.append(text.substr(i, n));
      if (c == '"') inString = false;
      i += n;
      continue;
    }
    if (c != '-' && !(c >= '0' && c <= '9')) {
      if (c == '"') inString = true;
      out += c;
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && isNumberChar(text[end])) ++end;
    const std::string_view token = text.substr(i, end - i);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    bool unreadable = false;
    if (token.find_first_of(".eE") == std::string_view::npos) {
      int64_t signedValue = 0;
      uint64_t unsignedValue = 0;
      unreadable = std::from_chars(first, last, signedValue).ec == std::errc::result_out_of_range &&
                   (token.front() == '-' || std::from_chars(first, last, unsignedValue).ec == std::errc::result_out_of_range);
    } else {
      double value = 0;
      unreadable = std::from_chars(first, last, value).ec == std::errc::result_out_of_range;
    }
    if (unreadable)
      out += token.front() == '-' ? "-1e308" : "1e308";
    else
      out.append(token);
    i = end;
  }
  return out;
}

void ApplyPros(element value, TControllerSet& set) {
  ForEachEntry(value, [&](simdjson::dom::object entry) {
    const TKeySlots s(entry, ProKeys);
    const auto slot = ReadSlot(s.Has(0), s[0]);
    if (!slot) return false;
    TWiiUProController& pad = *set.ProControllers[*slot];
    ApplyHold(s, 1, pad);
    pad.SetLeftStick(FloatOrZero(s, 2), FloatOrZero(s, 3));
    pad.SetRightStick(FloatOrZero(s, 4), FloatOrZero(s, 5));
    return true;
  });
}
}  // namespace

TInputMessageReader::TInputMessageReader(TControllerSet& controllers)
    : Controllers(controllers), Parser(new simdjson::dom::parser(MaxTextLength)) {
  // Deep enough for any text that fits: an unknown key is skipped however deeply its value nests.
  if (Parser->allocate(MaxTextLength, MaxTextLength / 2 + 1)) throw std::bad_alloc();
}

TInputMessageReader::~TInputMessageReader() { delete Parser; }

bool TInputMessageReader::Apply(const std::string& text) {
  if (text.size() > MaxTextLength) return false;
  element document;
  auto error = Parser->parse(text).get(document);
  if (error == simdjson::NUMBER_ERROR) {
    const std::string readable = WithReadableNumbers(text);
    error = Parser->parse(readable).get(document);
  }
  if (error) return false;  // not JSON: dropped whole
  simdjson::dom::object top;
  if (document.get_object().get(top)) return false;  // JSON, but not an object

  const TKeySlots s(top, TopKeys);
  simdjson::dom::object object;
  if (s.Has(kGamePad)) {
    if (!s[kGamePad].get_object().get(object)) ApplyGamePad(object, *Controllers.GamePad);
  } else if (s.Has(k3DS)) {
    if (!s[k3DS].get_object().get(object)) {
      const TKeySlots h(object, HoldOnlyKeys);
      ApplyHold(h, 0, *Controllers.GamePad);
    }
  }
  if (s.Has(kRemotes)) ApplyRemotes(s[kRemotes], Controllers);
  if (s.Has(kGameCubes)) ApplyGameCubes(s[kGameCubes], Controllers);
  if (s.Has(kPros)) ApplyPros(s[kPros], Controllers);
  return true;
}

}  // namespace kestrova
