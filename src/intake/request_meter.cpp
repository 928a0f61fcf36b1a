/*
 * Times batches of 100 requests by the wall clock and publishes a mean in milliseconds. A mutex
 * guards the count and the batch start; the mean is atomic, so reading it takes no lock.
 */
#include "intake/request_meter.h"

#include <chrono>

namespace kestrova {

TRequestMeter RequestMeter;

int64_t NowIn100ns() {
  using namespace std::chrono;
  return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

void TRequestMeter::CountRequest() { CountRequestAt(NowIn100ns()); }

void TRequestMeter::CountRequestAt(int64_t now100ns) {
  std::lock_guard<std::mutex> guard(Lock);
  const int32_t c = RequestCount;
  RequestCount = c + 1;
  if (c == 0) {
    BatchStart = now100ns;
    return;
  }
  if (c < 99) return;
  // Whole milliseconds from the first to the hundredth request, divided by 100.
  const int64_t wholeMs = (now100ns - BatchStart) / 10000;
  // A span of 16,509,999 units gives 1650 whole milliseconds and a mean of 16.5.
  MeanTime.store(static_cast<double>(wholeMs) / 100.0, std::memory_order_relaxed);
  RequestCount = 0;
}

void TRequestMeter::Reset() {
  std::lock_guard<std::mutex> guard(Lock);
  RequestCount = 0;
  BatchStart = 0;
  MeanTime.store(0.0);
}

}  // namespace kestrova
