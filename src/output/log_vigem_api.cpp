/*
 * Decodes the raw bytes of pad reports into named numbers and logs them. PlugIn sets a flag for
 * each pad, and the update methods write nothing until their pad's flag is set, yet still report
 * success. Both updates build their text in the shared Line buffer.
 */
#include "output/log_vigem_api.h"

#include <string_view>

namespace kestrova {

namespace {
unsigned U16(const uint8_t* at) { return unsigned(at[0] | (at[1] << 8)); }
// Low byte first; the cast through int16_t restores the sign, so bytes 0x00 0x80 give -32768.
int S16(const uint8_t* at) { return int(int16_t(uint16_t(at[0] | (at[1] << 8)))); }

// Appends "name":number; these lines are written on every update.
void Field(std::string& out, std::string_view name, int number) {
  out.append(",\"").append(name).append("\":");
  AppendLogNumber(out, number);
}
}  // namespace

bool TLogViGEmApi::PlugIn(void* target) {
  // Handles are compared by address, so only the two tags handed out by the alloc methods are
  // accepted.
  if (target != &XboxTag && target != &DS4Tag) return false;
  bool& plugged = target == &XboxTag ? XboxPlugged : DS4Plugged;
  if (!plugged) {
    plugged = true;
    Log->WriteLine(target == &XboxTag ? R"({"dev":"xbox","op":"PlugIn"})" : R"({"dev":"ds4","op":"PlugIn"})");
  }
  return true;
}

uint32_t TLogViGEmApi::vigem_target_x360_update(void*, void*, const uint8_t (&r)[12]) {
  if (!XboxPlugged) return VIGEM_ERROR_NONE;
  Line.assign(R"({"dev":"xbox","op":"SendReport")");
  Field(Line, "buttons", U16(&r[0]));
  Field(Line, "lt", r[2]);
  Field(Line, "rt", r[3]);
  Field(Line, "lx", S16(&r[4]));
  Field(Line, "ly", S16(&r[6]));
  Field(Line, "rx", S16(&r[8]));
  Field(Line, "ry", S16(&r[10]));
  Line.push_back('}');
  Log->WriteLine(Line);
  return VIGEM_ERROR_NONE;
}

uint32_t TLogViGEmApi::vigem_target_ds4_update_ex(void*, void*, const uint8_t (&r)[63]) {
  // Only the first seven bytes of the report are logged; a change in the others does not show.
  if (!DS4Plugged) return VIGEM_ERROR_NONE;
  Line.assign(R"({"dev":"ds4","op":"SendReport")");
  Field(Line, "lx", r[0]);
  Field(Line, "ly", r[1]);
  Field(Line, "rx", r[2]);
  Field(Line, "ry", r[3]);
  Field(Line, "buttons", U16(&r[4]));
  Field(Line, "special", r[6]);
  Line.push_back('}');
  Log->WriteLine(Line);
  return VIGEM_ERROR_NONE;
}

}  // namespace kestrova
