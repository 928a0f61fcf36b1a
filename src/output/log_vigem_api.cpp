#include "output/log_vigem_api.h"

#include <string_view>

namespace kestrova {

namespace {
// Appends "name":number; these lines are written on every update.
void Field(std::string& out, std::string_view name, int number) {
  out.append(",\"").append(name).append("\":");
  AppendLogNumber(out, number);
}

// Appends "buttons":["A","B"], in the pad's button order.
template <class TButton, size_t Count>
void Buttons(std::string& out, const TButtonSet<TButton, Count>& held, std::string_view (*name)(TButton)) {
  out.append(R"("buttons":[)");
  bool first = true;
  for (size_t i = 0; i < Count; ++i) {
    const auto button = static_cast<TButton>(i);
    if (!held[button]) continue;
    if (!first) out.push_back(',');
    first = false;
    out.append("\"").append(name(button)).push_back('"');
  }
  out.push_back(']');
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

uint32_t TLogViGEmApi::UpdateXbox(void*, void*, const TXboxState& state) {
  if (!XboxPlugged) return VIGEM_ERROR_NONE;
  Line.assign(R"({"dev":"xbox","op":"SendReport",)");
  Buttons(Line, state.Buttons, XboxButtonName);
  Field(Line, "lt", state.LeftTrigger);
  Field(Line, "rt", state.RightTrigger);
  Field(Line, "lx", state.Sticks[0]);
  Field(Line, "ly", state.Sticks[1]);
  Field(Line, "rx", state.Sticks[2]);
  Field(Line, "ry", state.Sticks[3]);
  Line.push_back('}');
  Log->WriteLine(Line);
  return VIGEM_ERROR_NONE;
}

uint32_t TLogViGEmApi::UpdateDualShock(void*, void*, const TDS4State& state) {
  if (!DS4Plugged) return VIGEM_ERROR_NONE;
  Line.assign(R"({"dev":"ds4","op":"SendReport")");
  Field(Line, "lx", state.Sticks[0]);
  Field(Line, "ly", state.Sticks[1]);
  Field(Line, "rx", state.Sticks[2]);
  Field(Line, "ry", state.Sticks[3]);
  Line.append(R"(,"dpad":")").append(HatDirectionName(state.DPad)).append("\",");
  Buttons(Line, state.Buttons, DS4ButtonName);
  Line.push_back('}');
  Log->WriteLine(Line);
  return VIGEM_ERROR_NONE;
}

}  // namespace kestrova
