#pragma once
// Request mean time: the time from the first to the hundredth request of each batch of 100.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kestrova {

class TRequestMeter {
 public:
  // Any receiver thread, once per request, frame or datagram, before its texts are pushed.
  void CountRequest();
  // now100ns: wall clock in 100 ns units since 1970-01-01.
  void CountRequestAt(int64_t now100ns);
  // Milliseconds; changes every 100 requests and keeps its value when requests stop.
  double RequestMeanTime() const { return MeanTime.load(std::memory_order_relaxed); }
  void Reset();

 private:
  std::mutex Lock;
  int32_t RequestCount = 0;
  int64_t BatchStart = 0;
  std::atomic<double> MeanTime{0.0};
};

extern TRequestMeter RequestMeter;

inline void CountRequest() { RequestMeter.CountRequest(); }
inline double RequestMeanTime() { return RequestMeter.RequestMeanTime(); }

int64_t NowIn100ns();

}  // namespace kestrova
