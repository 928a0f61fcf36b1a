/*
 * Checks that the message board strips the program's own lead-in from a message, starts what is
 * left with a capital, refuses what is then empty, and keeps a bounded history that is read newest
 * first.
 */
#include "ui/message_board.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova {
namespace {

TEST(MessageBoardTest, KeepsTheNewestFirstWithoutTheProgramsLeadIns) {
  TMessageBoard board;
  const auto start = std::chrono::system_clock::now();
  struct TCase {
    const char* Text;
    const char* Kept;  // null: not kept
  };
  const TCase cases[] = {
      {"kestrova: warning: the virtual Xbox 360 pad needs the ViGEmBus driver\n", "The virtual Xbox 360 pad needs the ViGEmBus driver"},
      {"kestrova: refused input from 192.168.1.9", "Refused input from 192.168.1.9"},
      {"Paired the console at 192.168.1.23 (Wii U).", "Paired the console at 192.168.1.23 (Wii U)."},
      {"kestrova: ", nullptr},
      {"", nullptr},
  };
  int kept = 0;
  for (const TCase& c : cases) {
    // The time moves on only with kept messages: the three kept ones get start, start + 1 s and
    // start + 2 s, and the two refused ones both come with start + 3 s.
    EXPECT_EQ(board.Add(c.Text, start + std::chrono::seconds(kept)), c.Kept != nullptr) << c.Text;
    if (c.Kept) ++kept;
  }
  const std::vector<TBoardMessage> newest = board.Newest();
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest[0].Text, "Paired the console at 192.168.1.23 (Wii U).");
  EXPECT_EQ(newest[1].Text, "Refused input from 192.168.1.9");
  EXPECT_EQ(newest[2].Text, "The virtual Xbox 360 pad needs the ViGEmBus driver");
  EXPECT_EQ(newest[2].Time, start);
}

TEST(MessageBoardTest, KeepsOnlyTheLastHundred) {
  TMessageBoard board;
  for (int i = 1; i <= 250; ++i) board.Add("message " + std::to_string(i));
  EXPECT_EQ(board.Count(), TMessageBoard::Kept);
  const std::vector<TBoardMessage> newest = board.Newest();
  // With 250 added and room for 100, messages 1 to 150 have dropped out, so the oldest left is
  // 151.
  EXPECT_EQ(newest.front().Text, "Message 250");
  EXPECT_EQ(newest.back().Text, "Message 151");
}

}  // namespace
}  // namespace kestrova
