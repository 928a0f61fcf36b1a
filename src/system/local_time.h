#pragma once
// The calendar time of this PC's time zone, for names and lines that people read.

#include <ctime>

namespace kestrova {

std::tm LocalTime(std::time_t time);

}  // namespace kestrova
