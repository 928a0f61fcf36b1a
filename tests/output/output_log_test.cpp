/*
 * Checks that AppendLogNumber adds to the line without clearing or separating, down to the int64_t
 * minimum, whose magnitude no int64_t can hold.
 */
#include "output/output_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kestrova {
namespace {

TEST(OutputLogTest, AppendLogNumberWritesPlainDecimals) {
  std::string line = "x:";
  AppendLogNumber(line, 0);
  AppendLogNumber(line, -32768);
  AppendLogNumber(line, 4294967295);  // a centred continuous hat
  AppendLogNumber(line, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(line, "x:0-327684294967295-9223372036854775808");
}

}  // namespace
}  // namespace kestrova
