// One update pass over every binding of all 13 controllers plus 16 screen regions, with a mix of
// held controls that changes every pass (so there are presses, repeats and releases):
//  - PassCountingSink: keyboard/mouse events, vJoy and pad calls only counted (the pass itself);
//    /1 adds gyro aiming at the pointer and the trackpad (the GamePad turns in every message), so
//    the difference to /0 is what the motion model adds to a pass; /2 gives every fourth binding
//    codes of its own in all four layers, turbo to every eighth and to some layer codes, and
//    holds layer 2 throughout; /3 is /2 with layer 2 held in every other message, so the layer
//    changes at every pass (the turbo timer is not run: the passes alone are timed);
//  - MotionModelOnly: the motion model's share of such a pass alone;
//  - PassLogDevNull: the log backend and the log devices writing JSON lines to /dev/null;
//  - PassXTest: the XTest backend on $DISPLAY (skipped without one); reports flushes per pass.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "mapping/update_cycle.h"
#include "output/fixed_vjoy_api.h"
#include "output/linux/xtest_input_simulation.h"
#include "output/log_input_simulation.h"
#include "output/log_vigem_api.h"
#include "output/log_vjoy_api.h"
#include "output/queued_input_simulation.h"
#include "mapping/startup_bindings.h"

namespace kestrova {
namespace {

class TCountingService : public TQueuedInputSimulation {
 public:
  uint64_t Events = 0, Sends = 0;

 protected:
  void Inject(const std::vector<TInputEvent>& events) override {
    Events += events.size();
    ++Sends;
  }
};

class TCountingVJoyApi : public TFixedVJoyApi {
 public:
  uint64_t Reports = 0;
  bool ResetAll() override { return true; }
  void Update(uint32_t, const TJoystickFrame&) override { ++Reports; }
};

class TCountingViGEmApi : public IViGEmApi {
 public:
  uint64_t Reports = 0;
  char Client = 0, XboxTarget = 0, DS4Target = 0;
  void* vigem_alloc() override { return &Client; }
  void vigem_free(void*) override {}
  uint32_t vigem_connect(void*) override { return VIGEM_ERROR_NONE; }
  void vigem_disconnect(void*) override {}
  void* vigem_target_x360_alloc() override { return &XboxTarget; }
  void* vigem_target_ds4_alloc() override { return &DS4Target; }
  void vigem_target_free(void*) override {}
  uint32_t vigem_target_add(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t vigem_target_remove(void*, void*) override { return VIGEM_ERROR_NONE; }
  uint32_t UpdateXbox(void*, void*, const TXboxState&) override { return ++Reports, VIGEM_ERROR_NONE; }
  uint32_t UpdateDualShock(void*, void*, const TDS4State&) override { return ++Reports, VIGEM_ERROR_NONE; }
};

// Every kind of code, keys weighted as users weight them.
const AssignmentCode Mix[] = {
    0x001E0000, 0x001F0000, 0x00200000, 0x00110000, 0x01480000, 0x01500000, 0x00390000, 0x002A0000,
    0x02010000, 0x02020000, 0x02060000, 1, 2, 3, 4, 0x1001, 0x1002, 0x1801, 0x1804, 0x1820, 0x1823,
    0x2001, 0x2007, 0x2021, 0x2024, 0x4001, 0x4011, 0x4025, 0, 0x001C0000, 0x00100000, 0x00120000,
};

// The controllers, bindings and regions of a busy session, and two held patterns to switch between.
struct TWorld {
  TControllerSet Set;
  TControlBindings Bindings;
  TScreenRegions Regions{Bindings};
  TNullUpdateView View;
  TPlatformServices Services;
  std::unique_ptr<TVJoy> VJoy;
  std::unique_ptr<TXboxController> Xbox;
  std::unique_ptr<TDualShockController> DualShock;
  std::unique_ptr<TUpdateCycle> Cycle;
  TGamePadMotion Motion;
  int Phase = 0;

  TWorld(std::shared_ptr<IFMXInputSimulationService> service, std::unique_ptr<IVJoyApi> vjoy,
         std::shared_ptr<IViGEmApi> vigem) {
    BindStartUpControls(Bindings, Set);
    size_t i = 0;
    for (TGameControl* control : MappedControls(Set)) Bindings.SetAssignment(control, Mix[i++ % std::size(Mix)]);
    for (int r = 0; r < 16; ++r) {
      float left = static_cast<float>((r % 4) * 100), top = static_cast<float>((r / 4) * 60);
      Regions.AddRegion(0x00100000 + static_cast<AssignmentCode>(r) * 0x10000, "", {left, top, left + 90, top + 50},
                        r != 15);
    }
    Services.AddPlatformService(IID_IFMXInputSimulationService, std::move(service));
    VJoy = std::make_unique<TVJoy>(std::move(vjoy));
    Xbox = std::make_unique<TXboxController>(vigem);
    DualShock = std::make_unique<TDualShockController>(vigem);
    Cycle = std::make_unique<TUpdateCycle>(Set, Bindings, View, Services);
    Cycle->Regions = &Regions;
    Cycle->VJoy = VJoy.get();
    Cycle->VJoyLayout = ReadVJoyLayout(*VJoy);
    Cycle->Xbox = Xbox.get();
    Cycle->DualShock = DualShock.get();
    Cycle->SetPointerSmoothing(false);  // the pointer's timer thread would share the CPU
    // The bindings use every device: plugged in as the program does at their first binding.
    VJoy->PlugIn();
    Xbox->PlugIn();
    DualShock->PlugIn();
  }

  // Four layer controls on the fourth GameCube controller; the pass holds layer 2 always
  // (changing: in every other message).
  bool Layered = false, LayerChanges = false;
  void UseLayers(bool changing) {
    Layered = true;
    LayerChanges = changing;
    Cycle->TurboThread = false;
    size_t i = 0;
    for (TGameControl* control : MappedControls(Set)) {
      if (i % 4 == 0)
        for (int layer = 1; layer <= 4; ++layer)
          Bindings.SetLayerCode(control, layer, Mix[(i + static_cast<size_t>(layer) * 5) % std::size(Mix)]);
      if (i % 8 == 0) Bindings.SetTurbo(control, 0, 10);
      if (i % 8 == 4) Bindings.SetTurbo(control, 2, 15);
      ++i;
    }
    const AssignmentCode layerCodes[] = {codes::LayerHold(1), codes::LayerHold(2), codes::LayerToggle(3),
                                         codes::LayerToggle(4)};
    for (size_t n = 0; n < 4; ++n) Bindings.SetAssignment(LayerControl(n), layerCodes[n]);
  }
  TGameControlButton* LayerControl(size_t n) {
    return Set.GameCubes[3]->Controls[4 + n]->AsButton();  // Z, R, L, A
  }

  void UseMotion() {
    TMotionSettings settings;
    settings.GyroTarget = TGyroTarget::Pointer;
    settings.Trackpad = true;
    Motion.Configure(settings);
    Cycle->Motion = &Motion;
  }

  // What the parser would have written: about a third of the buttons and most sticks move, and
  // the finger is on a region in every other message.
  void NextMessage() {
    Phase ^= 1;
    const uint32_t hold = Phase ? 0x0924A249u : 0x12490492u;
    const float s = Phase ? 0.8f : -0.6f;
    TWiiUGamePad& pad = *Set.GamePad;
    pad.SetButtons(hold);
    pad.SetLeftStick(s, 0.5f);
    pad.SetRightStick(-s, 0.3f);
    pad.tpTouch = true;
    pad.tpX = Phase ? 120 : 500;
    pad.tpY = Phase ? 40 : 150;
    pad.gyro = {Phase ? 0.02f : -0.01f, Phase ? -0.08f : 0.05f, 0.003f};
    ++pad.Reports;
    for (auto& remote : Set.Remotes) {
      remote->SetButtons(hold);
      remote->Nunchuk->SetButtons(hold >> 3);
      remote->Nunchuk->SetNunchukStick(s, -0.4f);
      remote->Classic->SetButtons(hold >> 1);
      remote->Classic->SetLeftStick(0.2f, s);
      remote->Classic->SetRightStick(-s, -s);
    }
    for (auto& g : Set.GameCubes) {
      g->SetButtons(hold >> 2);
      g->SetControlStick(Phase ? 100 : -90, 40);
      g->SetCStick(-30, Phase ? 127 : 0);
    }
    for (auto& p : Set.ProControllers) {
      p->SetButtons(hold);
      p->SetLeftStick(s, s);
      p->SetRightStick(0.1f, -s);
    }
    if (Layered)
      for (size_t n = 0; n < 4; ++n) LayerControl(n)->Pressed = n == 1 && (!LayerChanges || Phase);
  }
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Only the pass is timed (manual time): writing the next message is the parser's work. The
// thread's CPU time of the passes is kept too, since a loaded machine stretches wall time.
double PassCpu = 0;
void TimedPass(benchmark::State& state, TUpdateCycle& cycle) {
  double cpu = ThreadCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  cycle.Run();
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  PassCpu += ThreadCpuSeconds() - cpu;
}

void BM_PassCountingSink(benchmark::State& state) {
  auto service = std::make_shared<TCountingService>();
  auto vjoyApi = std::make_unique<TCountingVJoyApi>();
  TCountingVJoyApi* vjoyCalls = vjoyApi.get();
  auto vigem = std::make_shared<TCountingViGEmApi>();
  TWorld world(service, std::move(vjoyApi), vigem);
  if (state.range(0) == 1) world.UseMotion();
  if (state.range(0) >= 2) world.UseLayers(state.range(0) == 3);
  PassCpu = 0;
  for (auto _ : state) {
    world.NextMessage();
    TimedPass(state, *world.Cycle);
  }
  const double passes = static_cast<double>(service->Sends);
  state.counters["pass_cpu_us"] = PassCpu * 1e6 / passes;
  state.counters["bindings"] = static_cast<double>(world.Bindings.size());
  state.counters["input_events_per_pass"] = static_cast<double>(service->Events) / passes;
  state.counters["vjoy_reports_per_pass"] = static_cast<double>(vjoyCalls->Reports) / passes;
  state.counters["pad_reports_per_pass"] = static_cast<double>(vigem->Reports) / passes;
  state.counters["layer"] = world.Cycle->ActiveLayer();
}
BENCHMARK(BM_PassCountingSink)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The model's own work in a pass: a new report with the GamePad turning and the finger moving
// outside the regions (the trackpad checks all 16 of them).
void BM_MotionModelOnly(benchmark::State& state) {
  TWorld world(std::make_shared<TCountingService>(), std::make_unique<TCountingVJoyApi>(),
               std::make_shared<TCountingViGEmApi>());
  world.UseMotion();
  TWiiUGamePad& pad = *world.Set.GamePad;
  pad.tpTouch = true;
  pad.tpValidity = 0;
  auto now = std::chrono::steady_clock::now();
  float moved = 0;
  for (auto _ : state) {
    ++pad.Reports;
    pad.tpX = 600 + (pad.Reports & 7);
    pad.tpY = 400;
    pad.gyro.y = (pad.Reports & 1) ? -0.08f : 0.05f;
    now += std::chrono::milliseconds(10);
    const TMotionOutput out = world.Motion.Update(now, pad, &world.Regions);
    moved += out.PointerX;
    benchmark::DoNotOptimize(out);
  }
  benchmark::DoNotOptimize(moved);
}
BENCHMARK(BM_MotionModelOnly)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

void BM_PassLogDevNull(benchmark::State& state) {
  auto log = std::make_shared<TOutputLog>(std::string("/dev/null"));
  TWorld world(std::make_shared<TLogInputSimulation>(log), std::make_unique<TLogVJoyApi>(log),
               std::make_shared<TLogViGEmApi>(log));
  for (auto _ : state) {
    world.NextMessage();
    TimedPass(state, *world.Cycle);
  }
}
BENCHMARK(BM_PassLogDevNull)->UseManualTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_PassXTest(benchmark::State& state) {
  std::shared_ptr<TXTestInputSimulation> service;
  try {
    service = std::make_shared<TXTestInputSimulation>();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  TWorld world(service, std::make_unique<TCountingVJoyApi>(), std::make_shared<TCountingViGEmApi>());
  uint64_t passes = 0;
  for (auto _ : state) {
    world.NextMessage();
    TimedPass(state, *world.Cycle);
    ++passes;
  }
  state.counters["flushes_per_pass"] = static_cast<double>(service->FlushCount()) / static_cast<double>(passes);
}
BENCHMARK(BM_PassXTest)->UseManualTime()->Iterations(5000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrova

BENCHMARK_MAIN();
