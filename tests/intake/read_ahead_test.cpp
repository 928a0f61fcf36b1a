#include "intake/read_ahead.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

TEST(ReadAhead, ReadsOnWhileMoreWaitsButHandsOverAtLeastOncePerBudget) {
  TReadAhead readAhead;
  const auto t0 = TReadAhead::TClock::time_point{} + 1h;
  const struct {
    bool More;
    std::chrono::microseconds At;
    bool ReadOn;
  } steps[] = {
      {false, 0us, false},    // an empty socket: hand over at once
      {true, 10us, true},     // more waits: read on
      {true, 4900us, true},   // still within the budget
      {true, 5010us, false},  // a flood that never lets up: hand over now and then
      {true, 5020us, true},   // a new budget from there
      {false, 5030us, false},
      {true, 20000us, true},  // the budget counts from the first text read ahead, not from before
  };
  for (const auto& step : steps)
    EXPECT_EQ(readAhead.ReadOn(step.More, t0 + step.At), step.ReadOn) << step.At.count() << " us";
}

}  // namespace
}  // namespace kestrova
