#pragma once
// The program's build time, used as Last-Modified of everything built into it.

#include <chrono>
#include <string>
#include <string_view>

namespace kestrova {

// Fixed texts, so every build of this version serves the same Last-Modified.
inline constexpr std::string_view BuildDateText = "Mar 24 2024";
inline constexpr std::string_view BuildTimeText = "13:18:56";

// "Mar 24 2024" and "13:18:56" as one time value. Throws std::runtime_error("Invalid date or
// time format") when either text has not exactly three parts, and a conversion error when a
// part is no number or the date does not exist.
std::chrono::sys_seconds ParseBuildTimeStamp(std::string_view date, std::string_view time);

// ParseBuildTimeStamp of the fixed texts, computed once (concurrent first calls included).
std::chrono::sys_seconds BuildTimeStamp();

// "Sun, 24 Mar 2024 13:18:56 GMT".
std::string FormatHttpDate(std::chrono::sys_seconds when);

}  // namespace kestrova
