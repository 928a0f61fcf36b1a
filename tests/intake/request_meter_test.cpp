#include "intake/request_meter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrova {
namespace {

TEST(RequestMeter, MeanTimeOfEachBatchOfHundred) {
  TRequestMeter meter;
  const int64_t start = 17000000000000000;
  for (int i = 0; i < 99; ++i) meter.CountRequestAt(start + i * 100000);  // every 10 ms
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 0.0);
  meter.CountRequestAt(start + 99 * 100000);
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 9.9);
  // The next batch starts fresh; the value stays until its hundredth request.
  for (int i = 0; i < 99; ++i) meter.CountRequestAt(start + 200000000 + i * 50000);
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 9.9);
  meter.CountRequestAt(start + 200000000 + 99 * 50000);
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 4.95);
}

TEST(RequestMeter, WholeMillisecondsTruncated) {
  TRequestMeter meter;
  for (int i = 0; i < 99; ++i) meter.CountRequestAt(i);
  meter.CountRequestAt(19999);  // 1.9999 ms -> 1 ms
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 0.01);
}

TEST(RequestMeter, ConcurrentCallersKeepBatchesIntact) {
  TRequestMeter meter;
  // 9,999 concurrent requests at time 0, then one at 100 ms: only an exact count makes the last
  // call the hundredth of the hundredth batch (a lost or doubled count leaves the value at 0).
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 3333; ++i) meter.CountRequestAt(0);
    });
  for (auto& t : threads) t.join();
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 0.0);
  meter.CountRequestAt(1000000);
  EXPECT_DOUBLE_EQ(meter.RequestMeanTime(), 1.0);
}

}  // namespace
}  // namespace kestrova
