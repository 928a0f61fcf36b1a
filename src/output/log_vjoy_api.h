#pragma once
// A vJoy "library" that writes the joystick to the output log as JSON lines. It answers like
// TFixedVJoyApi, so every vJoy feature is offered in the log dry run. Each update writes, in one
// go, a line per held button (and one for each button let go since the last update), a line per
// axis and per hat that update sets. Like the uinput joystick, the device is there only from the
// first binding on (PlugIn, one "PlugIn" line): before that nothing is written, so the log holds
// what a game could have seen.

#include <bitset>
#include <memory>
#include <string>
#include <string_view>

#include "output/fixed_vjoy_api.h"
#include "output/output_log.h"

namespace kestrova {

class TLogVJoyApi : public TFixedVJoyApi {
 public:
  explicit TLogVJoyApi(std::shared_ptr<TOutputLog> log) : Log(std::move(log)) {}

  bool ResetAll() override { return true; }
  void Update(uint32_t device, const TJoystickFrame& frame) override;
  bool PlugIn() override;

 private:
  std::shared_ptr<TOutputLog> Log;
  std::string Lines;  // reused for every update
  std::bitset<TJoystickFrame::ButtonCount> Held;  // the buttons of the last update
  bool Plugged = false;
};

}  // namespace kestrova
