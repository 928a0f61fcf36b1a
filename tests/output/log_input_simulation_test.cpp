/*
 * Checks the keyboard and mouse simulation that writes JSON lines in place of real input. The
 * fixture gives each of its tests a new service over a temporary stream; a test queues events,
 * calls SendQueue and compares everything the stream then holds. Queued events stay in memory
 * until SendQueue, which writes them in order and closes with a line that gives their count. The
 * conversion of float coordinates to integers is also tested on its own, at the limits of int.
 */
#include "output/log_input_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kestrova {
namespace {

// The log writes to a temporary stream that the test reads back.
class LogInputSimulation : public testing::Test {
 protected:
  // The log gets the bare FILE pointer while the fixture keeps it too, both to read the output
  // back and to close it in TearDown.
  void SetUp() override {
    Stream = std::tmpfile();
    ASSERT_NE(Stream, nullptr);
    Service = std::make_unique<TLogInputSimulation>(std::make_shared<TOutputLog>(Stream));
  }
  void TearDown() override {
    // The service goes first because its log still refers to the stream that is closed next.
    Service.reset();
    std::fclose(Stream);
  }
  // Returns all lines since the start of the stream, not just the new ones. The rewind permits
  // reading after writing, and reading on to the end of the file permits further writes, which
  // then append; so a test may call this before SendQueue as well as after it.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::rewind(Stream);
    // fgets takes at most 511 characters at a time, so a longer line would come back as two
    // entries.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, Stream)) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::FILE* Stream = nullptr;
  std::unique_ptr<TLogInputSimulation> Service;
};

TEST_F(LogInputSimulation, EveryEventOneLineAtSendQueue) {
  // Codes appear in the log as decimals: 0x001E0000 is 30 * 65536 = 1966080.
  Service->KeyDown(0x001E0000);
  Service->KeyUp(0x01480000);
  Service->MouseDown(1);
  Service->MouseUp(5);
  Service->MouseWheel(2, 120);
  // Relative and absolute moves both cut the fraction toward zero: -2.7 gives -2, where rounding
  // down would give -3.
  Service->MouseMove(-2.7f, 1.9f, false);
  Service->MouseMove(3.0f, 4.5f, true);
  EXPECT_TRUE(Lines().empty()) << "nothing leaves before SendQueue";
  Service->SendQueue();
  std::vector<std::string> expected = {
      R"({"dev":"input","op":"KeyDown","code":1966080})",
      R"({"dev":"input","op":"KeyUp","code":21495808})",
      R"({"dev":"input","op":"MouseDown","button":1})",
      R"({"dev":"input","op":"MouseUp","button":5})",
      R"({"dev":"input","op":"MouseWheel","direction":2,"amount":120})",
      R"({"dev":"input","op":"MouseMove","x":-2,"y":1,"absolute":false})",
      R"({"dev":"input","op":"MouseMove","x":3,"y":4,"absolute":true})",
      R"({"dev":"input","op":"SendQueue","count":7})",
  };
  EXPECT_EQ(Lines(), expected);
  EXPECT_TRUE(Service->Queued().empty());
}

// Code 0, buttons outside 1 to 5 and wheel directions 0 and 5 are dropped on entry, so the count
// stays 0. SendQueue still writes its own line each time, even with nothing to send.
TEST_F(LogInputSimulation, InvalidEventsQueueNothingAndAnEmptySendIsLogged) {
  Service->KeyDown(0);
  Service->KeyUp(0);
  Service->MouseDown(0);
  Service->MouseDown(6);
  Service->MouseUp(255);
  Service->MouseWheel(0, 120);
  Service->MouseWheel(5, 120);
  Service->SendQueue();
  Service->SendQueue();
  std::vector<std::string> expected = {R"({"dev":"input","op":"SendQueue","count":0})",
                                       R"({"dev":"input","op":"SendQueue","count":0})"};
  EXPECT_EQ(Lines(), expected);
}

// A press and a click each queue two events, down then up. The count of 4 rather than 8 shows that
// ClearQueue discarded the first round.
TEST_F(LogInputSimulation, CombinedOperationsAndClearQueue) {
  Service->KeyPress(0x00300000);
  Service->MouseClick(4);
  Service->ClearQueue();
  Service->KeyPress(0x00300000);
  Service->MouseClick(4);
  Service->SendQueue();
  std::vector<std::string> expected = {
      R"({"dev":"input","op":"KeyDown","code":3145728})", R"({"dev":"input","op":"KeyUp","code":3145728})",
      R"({"dev":"input","op":"MouseDown","button":4})",   R"({"dev":"input","op":"MouseUp","button":4})",
      R"({"dev":"input","op":"SendQueue","count":4})",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST(TruncateCoordinate, TowardZeroAndWithinRange) {
  EXPECT_EQ(TruncateCoordinate(0.9f), 0);
  EXPECT_EQ(TruncateCoordinate(-0.9f), 0);
  EXPECT_EQ(TruncateCoordinate(4.8f), 4);
  EXPECT_EQ(TruncateCoordinate(-2.7f), -2);
  // Values beyond int are clamped and NaN becomes 0, because C++ leaves a direct cast of such
  // floats undefined.
  EXPECT_EQ(TruncateCoordinate(1e20f), 2147483647);
  // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
  // would not give an int.
  EXPECT_EQ(TruncateCoordinate(-1e20f), -2147483647 - 1);
  EXPECT_EQ(TruncateCoordinate(std::nanf("")), 0);
}

}  // namespace
}  // namespace kestrova
