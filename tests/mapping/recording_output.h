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
  // One frame: "btn n" per held button, "axis usage value", "cont|disc hat direction", then "send".
  void Update(uint32_t, const TJoystickFrame& frame) override {
    for (int i = 0; i < TJoystickFrame::ButtonCount; ++i)
      if (frame.Buttons[i]) Calls.push_back("btn " + std::to_string(i + 1));
    for (int i = 0; i < TJoystickFrame::AxisCount; ++i)
      if (frame.Axes[i]) Calls.push_back("axis " + std::to_string(0x30 + i) + " " + std::to_string(*frame.Axes[i]));
    for (int i = 0; i < TJoystickFrame::HatCount; ++i)
      if (frame.Hats[i])
        Calls.push_back((frame.Hats[i]->Discrete ? "disc " : "cont ") + std::to_string(i + 1) + " " +
                        std::string(HatDirectionName(frame.Hats[i]->Direction)));
    Calls.push_back("send");
  }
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
