#pragma once
// Outputs that keep what the update cycle sent, for tests of the cycle.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../output/captured_log.h"
#include "mapping/update_cycle.h"
#include "output/log_vigem_api.h"
#include "output/queued_input_simulation.h"
#include "output/vjoy.h"

namespace kestrova {

// Keeps what every SendQueue delivered, one entry per pass.
class TRecordingService : public TQueuedInputSimulation {
 public:
  std::vector<std::vector<TInputEvent>> Sent;

 protected:
  void Inject(const std::vector<TInputEvent>& events) override { Sent.push_back(events); }
};

// A vJoy library with one free device that records the setting calls.
class TRecordingVJoyApi : public IVJoyApi {
 public:
  explicit TRecordingVJoyApi(std::vector<std::string>& calls) : Calls(calls) {}
  bool vJoyEnabled() override { return true; }
  int GetVJDStatus(uint32_t) override { return 1; }
  bool AcquireVJD(uint32_t) override { return true; }
  void RelinquishVJD(uint32_t) override {}
  bool ResetAll() override { return true; }
  int GetVJDButtonNumber(uint32_t) override { return 128; }
  int GetVJDDiscPovNumber(uint32_t) override { return 0; }
  int GetVJDContPovNumber(uint32_t) override { return 0; }
  bool GetVJDAxisExist(uint32_t, uint32_t) override { return true; }
  bool GetVJDAxisMin(uint32_t, uint32_t, int32_t* v) override { return *v = 0, true; }
  bool GetVJDAxisMax(uint32_t, uint32_t, int32_t* v) override { return *v = 32767, true; }
  bool SetBtn(bool pressed, uint32_t, uint8_t button) override {
    Calls.push_back("btn " + std::to_string(button) + (pressed ? " on" : " off"));
    return true;
  }
  bool SetAxis(int32_t value, uint32_t, uint32_t usage) override {
    Calls.push_back("axis " + std::to_string(usage) + " " + std::to_string(value));
    return true;
  }
  bool SetDiscPov(int32_t value, uint32_t, uint8_t hat) override {
    Calls.push_back("disc " + std::to_string(hat) + " " + std::to_string(value));
    return true;
  }
  bool SetContPov(uint32_t value, uint32_t, uint8_t hat) override {
    Calls.push_back("cont " + std::to_string(hat) + " " + std::to_string(value));
    return true;
  }
  void Flush() override { Calls.push_back("flush"); }
  std::vector<std::string>& Calls;
};

// Both pads on the logging library, given to a cycle; the log holds their reports.
struct TLoggedPads {
  explicit TLoggedPads(TUpdateCycle& cycle) {
    cycle.Xbox = &Xbox;
    cycle.DualShock = &DualShock;
    // As the program does for a pad's first binding; the log writes a pad's reports from then on.
    Xbox.PlugIn();
    DualShock.PlugIn();
  }

  TCapturedLog Log;
  std::shared_ptr<TLogViGEmApi> Api = std::make_shared<TLogViGEmApi>(Log.Log);
  TXboxController Xbox{Api};
  TDualShockController DualShock{Api};
};

}  // namespace kestrova
