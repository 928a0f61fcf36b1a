#include "system/stage_times.h"

#ifdef KESTROVA_STAGE_TIMES

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "system/file_access.h"
#include "system/utf8_path.h"

namespace kestrova {
namespace {

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TStageLog {
 public:
  TStageLog() { Records.reserve(1 << 20); }
  ~TStageLog() {
    const char* path = std::getenv("KESTROVA_STAGE_TIMES_FILE");
    std::FILE* out = path ? OpenFile(PathFromUtf8(path), "w") : nullptr;
    if (!out) return;
    for (const auto& r : Records)
      std::fprintf(out, "%lld %lld %lld %lld %lld\n", static_cast<long long>(r[0]), static_cast<long long>(r[1]),
                   static_cast<long long>(r[2]), static_cast<long long>(r[3]), static_cast<long long>(r[4]));
    std::fclose(out);
  }

  void Mark(TStage stage) {
    const int64_t now = Now();
    switch (stage) {
      case TStage::Received: LastReceived.store(now, std::memory_order_release); return;
      // Receivers run ahead of the handler only under load; quiet, this is the text's own.
      case TStage::Handling: Current = {LastReceived.load(std::memory_order_acquire), now, 0, 0, 0}; return;
      case TStage::Parsed:
      case TStage::Passed: Current[static_cast<size_t>(stage)] = now; return;
      case TStage::Written:
        // Texts are handled one at a time (under the queue's handling lock), so one record is
        // filled at a time; the log grows only up to its reserve, so no pass allocates.
        Current[static_cast<size_t>(stage)] = now;
        if (Current[1] != 0 && Records.size() < Records.capacity()) Records.push_back(Current);
        Current = {};
        return;
    }
  }

 private:
  std::atomic<int64_t> LastReceived{0};
  std::array<int64_t, 5> Current{};
  std::vector<std::array<int64_t, 5>> Records;
};

TStageLog Log;

}  // namespace

void MarkStage(TStage stage) { Log.Mark(stage); }

}  // namespace kestrova

#endif
