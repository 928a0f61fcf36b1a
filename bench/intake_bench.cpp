// Input spine benchmarks: parsing one full GamePad message (beside simdjson's bare DOM parse of
// the same bytes, the floor any reader of it stands on), and the hand-over latency from Push into
// an idle queue to the start of the update on the main thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include <simdjson.h>

#include "intake/http_parser.h"
#include "intake/input_message_reader.h"

namespace {
std::atomic<uint64_t> Allocations{0};
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counts every heap allocation of the process, so a benchmark can report allocations per message.
void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kestrova {
namespace {

// All keys a Wii U browser reports, with realistic values (about 600 bytes).
const std::string FullGamePadMessage =
    R"({"wiiUGamePad":{"hold":32768,"tpTouch":1,"tpValidity":0,"tpX":412,"tpY":233,)"
    R"("lStickX":0.51234567,"lStickY":-0.80123456,"rStickX":-0.00392157,"rStickY":0.00784314,)"
    R"("accX":-0.01470588,"accY":-0.98529412,"accZ":0.06862745,"gyroX":0.00123456,"gyroY":-0.00234567,)"
    R"("gyroZ":0.00345678,"angleX":0.01234567,"angleY":0.25123456,"angleZ":-0.98765432,)"
    R"("dirXx":0.99876543,"dirXy":-0.01234567,"dirXz":0.04567891,"dirYx":0.01123456,"dirYy":0.99765432,)"
    R"("dirYz":-0.06543219,"dirZx":-0.04678912,"dirZy":0.06432198,"dirZz":0.99654321,"volume":17,)"
    R"("isEnabled":1,"isDataValid":1,"contentsScale":1,"dpadState":0}})";

void BM_ParseAndApplyFullGamePadMessage(benchmark::State& state) {
  TControllerSet set;
  TInputMessageReader reader(set);
  reader.Apply(FullGamePadMessage);  // warm up the parser's buffers
  const uint64_t before = Allocations.load();
  for (auto _ : state) {
    bool ok = reader.Apply(FullGamePadMessage);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["allocs_per_msg"] =
      static_cast<double>(Allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(FullGamePadMessage.size());
}
BENCHMARK(BM_ParseAndApplyFullGamePadMessage)->Repetitions(5)->ReportAggregatesOnly(true);

// The reader against the bare parse, interleaved in one run so that both see the same machine.
void BM_ParseAndApplyAgainstBareParse(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int Rounds = 2000;
  TControllerSet set;
  TInputMessageReader reader(set);
  simdjson::dom::parser bare;
  // As the reader gets it: a std::string from the queue, copied into the parser's padded buffer.
  const std::string& text = FullGamePadMessage;
  reader.Apply(FullGamePadMessage);
  benchmark::DoNotOptimize(bare.parse(text).error());
  double applyNs = 0, bareNs = 0;
  uint64_t rounds = 0, readerAllocations = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < Rounds; ++i) benchmark::DoNotOptimize(bare.parse(text).error());
    auto t1 = Clock::now();
    const uint64_t before = Allocations.load();
    for (int i = 0; i < Rounds; ++i) benchmark::DoNotOptimize(reader.Apply(FullGamePadMessage));
    auto t2 = Clock::now();
    readerAllocations += Allocations.load() - before;
    bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    applyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    rounds += Rounds;
  }
  const double apply = applyNs / static_cast<double>(rounds), floor = bareNs / static_cast<double>(rounds);
  state.counters["apply_ns"] = apply;
  state.counters["bare_parse_ns"] = floor;
  state.counters["ratio"] = apply / floor;
  state.counters["allocs_per_msg"] = static_cast<double>(readerAllocations) / static_cast<double>(rounds);
  std::printf("parse and apply %.0f ns, bare simdjson DOM parse %.0f ns: %.2fx (goal <= 2x, 0 allocations; %.2f)\n",
              apply, floor, apply / floor, static_cast<double>(readerAllocations) / static_cast<double>(rounds));
}
BENCHMARK(BM_ParseAndApplyAgainstBareParse)->Iterations(20);

// Push into an idle queue -> start of the update callback (run by the pushing thread itself).
void BM_HandOverLatency(benchmark::State& state) {
  constexpr int Messages = 10000;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    TCircularBuffer queue;
    std::vector<double> samples;
    samples.reserve(Messages);
    std::atomic<int> updates{0};
    Clock::time_point pushedAt;
    THTTPParser parser(false, [&] {
      samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - pushedAt).count());
      updates.fetch_add(1, std::memory_order_release);
    }, queue);
    std::thread pusher([&] {
      for (int i = 0; i < Messages; ++i) {
        // A receiver is woken by the network, not by the update: wait on the clock until the
        // update has run and the parser has gone back to waiting.
        while (updates.load(std::memory_order_acquire) < i) std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        pushedAt = Clock::now();
        queue.Push(FullGamePadMessage);
      }
    });
    pusher.join();
    while (updates.load(std::memory_order_acquire) < Messages) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["max_us"] = samples.back();
    state.counters["messages"] = static_cast<double>(samples.size());
    std::printf("hand-over latency over %zu messages: p50 %.1f us, p99 %.1f us, max %.1f us\n", samples.size(),
                samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back());
  }
}
BENCHMARK(BM_HandOverLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova

BENCHMARK_MAIN();
