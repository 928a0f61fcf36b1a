#include "output/log_vigem_api.h"

#include <cstdio>

namespace kestrova {

namespace {
unsigned U16(const uint8_t* at) { return unsigned(at[0] | (at[1] << 8)); }
int S16(const uint8_t* at) { return int(int16_t(uint16_t(at[0] | (at[1] << 8)))); }
}  // namespace

uint32_t TLogViGEmApi::vigem_target_x360_update(void*, void*, const uint8_t (&r)[12]) {
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        R"({"dev":"xbox","op":"SendReport","buttons":%u,"lt":%u,"rt":%u,"lx":%d,"ly":%d,"rx":%d,"ry":%d})",
                        U16(&r[0]), unsigned(r[2]), unsigned(r[3]), S16(&r[4]), S16(&r[6]), S16(&r[8]), S16(&r[10]));
  Log->WriteLine({line, size_t(n)});
  return VIGEM_ERROR_NONE;
}

uint32_t TLogViGEmApi::vigem_target_ds4_update_ex(void*, void*, const uint8_t (&r)[63]) {
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        R"({"dev":"ds4","op":"SendReport","lx":%u,"ly":%u,"rx":%u,"ry":%u,"buttons":%u,"special":%u})",
                        unsigned(r[0]), unsigned(r[1]), unsigned(r[2]), unsigned(r[3]), U16(&r[4]), unsigned(r[6]));
  Log->WriteLine({line, size_t(n)});
  return VIGEM_ERROR_NONE;
}

}  // namespace kestrova
