/*
 * Turns a date and a time text into one UTC time point and formats such a point as an HTTP date.
 * Parsing swaps the month name for its number, splits both texts and checks the ranges before
 * adding them up. BuildTimeStamp keeps the result for the fixed texts.
 */
#include "web/build_time.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kestrova {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because weekday::c_encoding counts from Sunday as 0.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Empty parts are kept, so a doubled space yields an extra part and the caller's count of three
// fails.
std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t pos = text.find(at, start);
    parts.emplace_back(text.substr(start, pos - start));
    if (pos == std::string_view::npos) return parts;
    start = pos + 1;
  }
}

int ToInt(const std::string& part) {
  int value = 0;
  auto [end, err] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars stops at the first character that does not fit, so "12a" is refused by the end
  // check.
  if (part.empty() || err != std::errc() || end != part.data() + part.size())
    throw std::runtime_error("'" + part + "' is not a valid integer value");
  return value;
}

}  // namespace

std::chrono::sys_seconds ParseBuildTimeStamp(std::string_view date, std::string_view time) {
  std::string dateText(date);
  for (size_t m = 0; m < kMonths.size(); ++m) {
    const size_t pos = dateText.find(kMonths[m]);
    if (pos != std::string::npos) {
      // "Mar 24 2024" becomes "3 24 2024"; an unknown name stays and fails later in ToInt.
      dateText.replace(pos, kMonths[m].size(), std::to_string(m + 1));
      break;
    }
  }
  const auto dateParts = Split(dateText, ' ');
  const auto timeParts = Split(time, ':');
  if (dateParts.size() != 3 || timeParts.size() != 3) throw std::runtime_error("Invalid date or time format");
  const int month = ToInt(dateParts[0]), day = ToInt(dateParts[1]), year = ToInt(dateParts[2]);
  const int hours = ToInt(timeParts[0]), minutes = ToInt(timeParts[1]), seconds = ToInt(timeParts[2]);
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                           std::chrono::day(static_cast<unsigned>(day))};
  // Month and day are tested as signed numbers too, since the cast to unsigned could hide a
  // negative one. ok() refuses dates such as February 30.
  if (month < 1 || day < 1 || !ymd.ok() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 ||
      seconds < 0 || seconds > 59)
    throw std::runtime_error("Invalid date or time: " + std::string(date) + " " + std::string(time));
  return sys_days(ymd) + std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

std::chrono::sys_seconds BuildTimeStamp() {
  // A function-local static is initialised once even under concurrent first calls.
  static const std::chrono::sys_seconds stamp = ParseBuildTimeStamp(BuildDateText, BuildTimeText);
  return stamp;
}

std::string FormatHttpDate(std::chrono::sys_seconds when) {
  using namespace std::chrono;
  // floor rounds down even before 1970, so the time of day left over is not negative.
  const sys_days day = floor<days>(when);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> hms(when - day);
  const weekday wd(day);
  char text[40];
  // The names are views of whole literals, so data() ends in a zero as %s needs.
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kWeekdays[wd.c_encoding()].data(),
                static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1].data(),
                static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return text;
}

}  // namespace kestrova
