/*
 * Converts a time to local calendar fields without std::localtime's shared buffer.
 */
#include "system/local_time.h"

namespace kestrova {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_s(&local, &time);
  return local;
}

}  // namespace kestrova
