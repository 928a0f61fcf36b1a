/*
 * Converts a time to local calendar fields with localtime_r, which fills the caller's struct, not
 * a shared one.
 */
#include "system/local_time.h"

namespace kestrova {

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

}  // namespace kestrova
