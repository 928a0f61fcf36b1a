#pragma once
// A vJoy "library" that writes every device call to the output log as one JSON line. It answers
// like a driver with one free device (number 1) that has 128 buttons, the 8 axes with range
// 0..32767 and 4 continuous hats, so every vJoy feature is offered in the log dry run. The lines of
// one update are written together when the update ends (Flush), one line per call.

#include <memory>
#include <string>

#include "output/output_log.h"
#include "output/vjoy.h"

namespace kestrova {

class TLogVJoyApi : public IVJoyApi {
 public:
  explicit TLogVJoyApi(std::shared_ptr<TOutputLog> log) : Log(std::move(log)) {}
  ~TLogVJoyApi() override { Flush(); }

  bool vJoyEnabled() override { return true; }
  int GetVJDStatus(uint32_t device) override;
  bool AcquireVJD(uint32_t device) override;
  void RelinquishVJD(uint32_t device) override;
  bool ResetAll() override { return true; }
  int GetVJDButtonNumber(uint32_t device) override;
  int GetVJDDiscPovNumber(uint32_t) override { return 0; }
  int GetVJDContPovNumber(uint32_t device) override;
  bool GetVJDAxisExist(uint32_t device, uint32_t usage) override;
  bool GetVJDAxisMin(uint32_t device, uint32_t usage, int32_t* value) override;
  bool GetVJDAxisMax(uint32_t device, uint32_t usage, int32_t* value) override;
  bool SetBtn(bool pressed, uint32_t device, uint8_t button) override;
  bool SetAxis(int32_t value, uint32_t device, uint32_t usage) override;
  bool SetDiscPov(int32_t value, uint32_t device, uint8_t hat) override;
  bool SetContPov(uint32_t value, uint32_t device, uint8_t hat) override;
  void Flush() override;

 private:
  std::shared_ptr<TOutputLog> Log;
  bool Acquired = false;
  std::string Pending;  // lines of the update so far, each ended by a newline
};

}  // namespace kestrova
