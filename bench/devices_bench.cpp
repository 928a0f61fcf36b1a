// What the virtual joystick and pads add to one update pass, with every device feature in use:
// 8 vJoy axes and 4 continuous hats, 2 vJoy buttons, both pads with 4 sticks and 2 buttons each,
// values that change every pass (so every device has something to write).
//  - DevicesLogDevNull: the log devices writing JSON lines to /dev/null;
//  - DevicesLogCounting: the same lines into a discarding stream that counts write calls;
//  - DevicesUinputCounting: the Linux uinput devices over sinks that only count their writes
//    (the kernel write itself is not here: this machine has no /dev/uinput).
// Counters: device writes per pass for the joystick, the Xbox pad and the DS4 pad.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "output/linux/uinput_vigem_api.h"
#include "output/linux/uinput_vjoy_api.h"
#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

struct TCount {
  uint64_t Writes = 0;
  uint64_t Events = 0;
};

class TCountingSink : public IEvdevSink {
 public:
  explicit TCountingSink(TCount& count) : Count(count) {}
  void Write(std::span<const TEvdevEvent> events) override {
    ++Count.Writes;
    Count.Events += events.size();
  }

 private:
  TCount& Count;
};

// A stream that discards what it gets, like /dev/null, counting its write calls by device.
struct TLogWrites {
  uint64_t VJoy = 0, Xbox = 0, DS4 = 0;
};

ssize_t CountWrite(void* cookie, const char* data, size_t size) {
  auto* writes = static_cast<TLogWrites*>(cookie);
  const std::string_view text(data, size);
  if (text.find("\"dev\":\"vjoy\"") != text.npos) ++writes->VJoy;
  if (text.find("\"dev\":\"xbox\"") != text.npos) ++writes->Xbox;
  if (text.find("\"dev\":\"ds4\"") != text.npos) ++writes->DS4;
  return static_cast<ssize_t>(size);
}

// One pass of device calls, in the order the update cycle makes them.
void Pass(TVJoy& vjoy, TViGEm& xbox, TViGEm& ds4, uint64_t pass) {
  const float s = (pass & 1) ? 0.75f : -0.25f;
  const bool on = pass & 1;
  vjoy.SetButton(on, 0x1001);
  vjoy.SetButton(!on, 0x1002);
  xbox.SetButton(on, 11);
  xbox.SetButton(!on, 15);
  ds4.SetButton(on, 0);
  ds4.SetButton(!on, 14);
  for (int stick = 0; stick < 4; ++stick) xbox.SetStick(ScaleXboxStick(stick & 1 ? s : -s), stick);
  xbox.SendReport();
  for (int stick = 0; stick < 4; ++stick) ds4.SetStick(ScaleDS4Stick(stick & 1 ? s : -s), stick);
  ds4.SendReport();
  const TAxisRange range{32767, 0};
  for (uint32_t axis = 0; axis < 8; ++axis) vjoy.SetAxisValue(ScaleAxis(axis & 1 ? s : -s, range), 0x30 + axis);
  for (uint8_t hat = 1; hat <= 4; ++hat) vjoy.SetContinuousHat(on ? (1u << (hat - 1)) : 0, hat);
  vjoy.SendReport();
}

void DevicesLogDevNull(benchmark::State& state) {
  std::FILE* null = std::fopen("/dev/null", "w");
  auto log = std::make_shared<TOutputLog>(null);
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(log));
  auto pads = std::make_shared<TLogViGEmApi>(log);
  TXboxController xbox(pads);
  TDualShockController ds4(pads);
  // The log writes a device's lines once something is bound to it.
  vjoy.PlugIn();
  xbox.PlugIn();
  ds4.PlugIn();
  uint64_t pass = 0;
  for (auto _ : state) Pass(vjoy, xbox, ds4, pass++);
  std::fclose(null);
}
BENCHMARK(DevicesLogDevNull);

// The same log lines into a discarding stream that counts its write calls per device.
void DevicesLogCounting(benchmark::State& state) {
  TLogWrites writes;
  std::FILE* sink = fopencookie(&writes, "w", cookie_io_functions_t{nullptr, CountWrite, nullptr, nullptr});
  auto log = std::make_shared<TOutputLog>(sink);
  TVJoy vjoy(std::make_unique<TLogVJoyApi>(log));
  auto pads = std::make_shared<TLogViGEmApi>(log);
  TXboxController xbox(pads);
  TDualShockController ds4(pads);
  // The log writes a device's lines once something is bound to it.
  vjoy.PlugIn();
  xbox.PlugIn();
  ds4.PlugIn();
  uint64_t pass = 0;
  for (auto _ : state) Pass(vjoy, xbox, ds4, pass++);
  const double passes = static_cast<double>(pass);
  state.counters["vjoy_writes_per_pass"] = writes.VJoy / passes;
  state.counters["xbox_writes_per_pass"] = writes.Xbox / passes;
  state.counters["ds4_writes_per_pass"] = writes.DS4 / passes;
  std::fclose(sink);
}
BENCHMARK(DevicesLogCounting);

void DevicesUinputCounting(benchmark::State& state) {
  TCount joystick, xboxCount, ds4Count;
  TVJoy vjoy(std::make_unique<TUinputVJoyApi>(
      [&](const TEvdevDeviceSpec&) -> std::unique_ptr<IEvdevSink> { return std::make_unique<TCountingSink>(joystick); }));
  int made = 0;
  auto pads = std::make_shared<TUinputViGEmApi>([&](const TEvdevDeviceSpec&) -> std::unique_ptr<IEvdevSink> {
    return std::make_unique<TCountingSink>(made++ == 0 ? xboxCount : ds4Count);
  });
  TXboxController xbox(pads);
  TDualShockController ds4(pads);
  vjoy.PlugIn();
  xbox.PlugIn();
  ds4.PlugIn();
  uint64_t pass = 0;
  for (auto _ : state) Pass(vjoy, xbox, ds4, pass++);
  const double passes = static_cast<double>(pass);
  state.counters["vjoy_writes_per_pass"] = joystick.Writes / passes;
  state.counters["xbox_writes_per_pass"] = xboxCount.Writes / passes;
  state.counters["ds4_writes_per_pass"] = ds4Count.Writes / passes;
  state.counters["vjoy_events_per_pass"] = joystick.Events / passes;
  state.counters["pad_events_per_pass"] = (xboxCount.Events + ds4Count.Events) / passes;
}
BENCHMARK(DevicesUinputCounting);

}  // namespace
}  // namespace kestrova

BENCHMARK_MAIN();
