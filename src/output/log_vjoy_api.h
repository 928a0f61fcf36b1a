#pragma once
// A vJoy "library" that writes every device call to the output log as one JSON line. It answers
// like TFixedVJoyApi, so every vJoy feature is offered in the log dry run. The lines of one update
// are written together when the update ends (Flush), one line per call. Like the uinput joystick,
// the device is there only from the first binding on (PlugIn, one "PlugIn" line): before that its
// calls write nothing, so the log holds what a game could have seen.

#include <memory>
#include <string>
#include <string_view>

#include "output/fixed_vjoy_api.h"
#include "output/output_log.h"

namespace kestrova {

class TLogVJoyApi : public TFixedVJoyApi {
 public:
  explicit TLogVJoyApi(std::shared_ptr<TOutputLog> log) : Log(std::move(log)) {}
  ~TLogVJoyApi() override { Flush(); }

  bool ResetAll() override { return true; }
  bool SetBtn(bool pressed, uint32_t device, uint8_t button) override;
  bool SetAxis(int32_t value, uint32_t device, uint32_t usage) override;
  bool SetDiscPov(int32_t value, uint32_t device, uint8_t hat) override;
  bool SetContPov(uint32_t value, uint32_t device, uint8_t hat) override;
  void Flush() override;
  bool PlugIn() override;

 private:
  // One line {"dev":"vjoy","op":op,what:which,"value":value}.
  void PutLine(std::string_view op, std::string_view what, int64_t which, int64_t value);

  std::shared_ptr<TOutputLog> Log;
  std::string Pending;  // lines of the update so far, each ended by a newline
  bool Plugged = false;
};

}  // namespace kestrova
