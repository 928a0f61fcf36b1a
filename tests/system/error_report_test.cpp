#include "system/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

TEST(LineStreamTest, EachWholeLineIsHandedOverOnce) {
  std::vector<std::string> lines;
  {
    TLineStream stream([&](const std::string& line) { lines.push_back(line); });
    stream << "kestrova: warning: the " << "virtual joystick could not be created" << std::endl;
    stream << "first\nsecond\n" << std::flush;
    // A line that is not finished waits for its end, also across flushes.
    stream << "half " << std::flush;
    EXPECT_EQ(lines.size(), 3u);
    stream << "and the rest" << std::endl;
    stream << "\n" << std::flush;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"kestrova: warning: the virtual joystick could not be created", "first",
                                             "second", "half and the rest", ""}));
}

TEST(ErrorReporterTest, TheListenerHearsEachNewTextUntilItIsRemoved) {
  TErrorReporter reporter;
  std::vector<std::string> heard;
  reporter.SetListener([&](const std::string& text) { heard.push_back(text); });
  EXPECT_TRUE(reporter.Report("Windows refused the input"));
  EXPECT_FALSE(reporter.Report("Windows refused the input"));  // told once
  std::thread other([&] { reporter.Report("from another thread"); });
  other.join();
  reporter.SetListener(nullptr);
  EXPECT_TRUE(reporter.Report("after the window closed"));
  EXPECT_EQ(heard, (std::vector<std::string>{"Windows refused the input", "from another thread"}));
}

}  // namespace
}  // namespace kestrova
