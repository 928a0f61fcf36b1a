#include "output/log_vjoy_api.h"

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

void TLogVJoyApi::Update(uint32_t device, const TJoystickFrame& frame) {
  const auto released = Held & ~frame.Buttons;
  Held = frame.Buttons;
  if (!Plugged || !Known(device)) return;
  Lines.clear();
  ForEachSet(frame.Buttons | released, [&](size_t i) {
    Put(Lines, R"({"dev":"vjoy","op":"SetButton","pressed":)");
    Put(Lines, frame.Buttons[i] ? "true" : "false");
    Put(Lines, R"(,"button":)");
    Put(Lines, static_cast<int64_t>(i + 1));
    Put(Lines, "}\n");
  });
  for (int i = 0; i < TJoystickFrame::AxisCount; ++i) {
    if (!frame.Axes[i]) continue;
    Put(Lines, R"({"dev":"vjoy","op":"SetAxis","usage":)");
    Put(Lines, int64_t{FirstAxisUsage + i});
    Put(Lines, R"(,"value":)");
    Put(Lines, int64_t{*frame.Axes[i]});
    Put(Lines, "}\n");
  }
  for (int i = 0; i < TJoystickFrame::HatCount; ++i) {
    if (!frame.Hats[i]) continue;
    Put(Lines, frame.Hats[i]->Discrete ? R"({"dev":"vjoy","op":"SetDiscreteHat","hat":)"
                                       : R"({"dev":"vjoy","op":"SetContinuousHat","hat":)");
    Put(Lines, int64_t{i + 1});
    Put(Lines, R"(,"direction":")");
    Put(Lines, HatDirectionName(frame.Hats[i]->Direction));
    Put(Lines, "\"}\n");
  }
  if (Lines.empty()) return;
  Lines.pop_back();  // WriteLine ends the last line itself
  Log->WriteLine(Lines);
}

}  // namespace kestrova
