/*
 * Collects the joystick calls of an update as JSON lines in Pending, which Flush writes as one
 * block. Calls made before PlugIn add nothing but still return true, so callers see a working
 * device. PlugIn writes its line straight to the log, and as nothing can be pending before it,
 * that line comes first.
 */
#include "output/log_vjoy_api.h"

#include <string_view>

namespace kestrova {

namespace {
// Appends to a line without a format parser: these lines are written on every update.
void Put(std::string& out, std::string_view text) { out.append(text); }
// Taking int64_t keeps a uint8_t button a number, not a character, and prints a centred hat's
// 0xFFFFFFFF as 4294967295, not -1.
void Put(std::string& out, int64_t number) { AppendLogNumber(out, number); }
}  // namespace

bool TLogVJoyApi::PlugIn() {
  if (!Plugged) {
    Plugged = true;
    Log->WriteLine(R"({"dev":"vjoy","op":"PlugIn"})");
  }
  return true;
}

bool TLogVJoyApi::SetBtn(bool pressed, uint32_t, uint8_t button) {
  if (!Plugged) return true;
  Put(Pending, R"({"dev":"vjoy","op":"SetButton","pressed":)");
  Put(Pending, pressed ? "true" : "false");
  Put(Pending, R"(,"button":)");
  Put(Pending, button);
  Put(Pending, "}\n");
  return true;
}

bool TLogVJoyApi::SetAxis(int32_t value, uint32_t, uint32_t usage) {
  PutLine("SetAxis", "usage", usage, value);
  return true;
}

bool TLogVJoyApi::SetDiscPov(int32_t value, uint32_t, uint8_t hat) {
  PutLine("SetDiscreteHat", "hat", hat, value);
  return true;
}

bool TLogVJoyApi::SetContPov(uint32_t value, uint32_t, uint8_t hat) {
  PutLine("SetContinuousHat", "hat", hat, value);
  return true;
}

// SetAxis with usage 0x30 and value 16384 gives
// {"dev":"vjoy","op":"SetAxis","usage":48,"value":16384}.
void TLogVJoyApi::PutLine(std::string_view op, std::string_view what, int64_t which, int64_t value) {
  if (!Plugged) return;
  Put(Pending, R"({"dev":"vjoy","op":")");
  Put(Pending, op);
  Put(Pending, R"(",")");
  Put(Pending, what);
  Put(Pending, R"(":)");
  Put(Pending, which);
  Put(Pending, R"(,"value":)");
  Put(Pending, value);
  Put(Pending, "}\n");
}

void TLogVJoyApi::Flush() {
  if (Pending.empty()) return;
  Pending.pop_back();  // WriteLine ends the last line itself
  Log->WriteLine(Pending);
  Pending.clear();
}

}  // namespace kestrova
