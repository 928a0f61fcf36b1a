// Pairing codes: a right code pairs once, wrong ones are limited per address and in all.

#include "web/console_pairing.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova {
namespace {

using TResult = TConsolePairing::TAttempt::TResult;
using std::chrono::seconds;

std::string WrongCode(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

TEST(ConsolePairingTest, TheRightCodePairsOnceAndTheCodeChanges) {
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);
  std::string told;
  pairing.OnCodeChanged = [&](const std::string& code) { told = code; };
  const std::string code = pairing.Code();
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);

  const auto attempt = pairing.TryCode("192.168.1.23", code, "console");
  ASSERT_EQ(attempt.Result, TResult::Paired);
  EXPECT_EQ(attempt.Token.size(), 32u);  // 128 random bits
  EXPECT_TRUE(attempt.Error.empty());
  EXPECT_TRUE(pairing.IsPaired(attempt.Token));
  EXPECT_FALSE(pairing.IsPaired(""));
  EXPECT_FALSE(pairing.IsPaired(attempt.Token + "0"));
  // Only the hash is kept.
  ASSERT_EQ(approvals.List().size(), 1u);
  EXPECT_EQ(approvals.List()[0].TokenHash.size(), 64u);
  EXPECT_EQ(approvals.List()[0].TokenHash.find(attempt.Token), std::string::npos);

  EXPECT_NE(pairing.Code(), code);
  EXPECT_EQ(told, pairing.Code());
  EXPECT_EQ(pairing.TryCode("192.168.1.24", code, "second").Result, TResult::WrongCode);
}

TEST(ConsolePairingTest, CodesAreSpreadOverAllSixDigits) {
  TConsoleApprovals approvals;
  std::set<std::string> codes;
  for (int i = 0; i < 50; ++i) {
    TConsolePairing pairing(approvals);
    codes.insert(pairing.Code());
  }
  EXPECT_GT(codes.size(), 45u);
}

TEST(ConsolePairingTest, WrongCodesPauseTheirAddressThenAll) {
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);
  const auto start = TConsolePairing::TClock::now();
  const std::string wrong = WrongCode(pairing.Code());

  for (int i = 0; i < TConsolePairing::WrongCodesPerAddress; ++i)
    EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start).Result, TResult::WrongCode);
  // Paused: even the right code does not count now, and the wait is told.
  const auto paused = pairing.TryCode("10.0.0.1", pairing.Code(), "", start + seconds(1));
  EXPECT_EQ(paused.Result, TResult::TooManyAttempts);
  EXPECT_EQ(paused.RetryAfter, seconds(59));
  // Another address is not paused; after the pause the first may try again.
  EXPECT_EQ(pairing.TryCode("10.0.0.2", wrong, "", start + seconds(1)).Result, TResult::WrongCode);
  EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start + seconds(61)).Result, TResult::WrongCode);

  // From many addresses together no more than the overall limit per minute.
  TConsolePairing fresh(approvals);
  const std::string freshWrong = WrongCode(fresh.Code());
  for (int i = 0; i < TConsolePairing::WrongCodesInAll; ++i)
    EXPECT_EQ(fresh.TryCode("10.1.0." + std::to_string(i), freshWrong, "", start).Result, TResult::WrongCode);
  EXPECT_EQ(fresh.TryCode("10.2.0.1", fresh.Code(), "", start + seconds(30)).Result, TResult::TooManyAttempts);
  EXPECT_EQ(fresh.TryCode("10.2.0.1", fresh.Code(), "", start + seconds(60)).Result, TResult::Paired);
}

}  // namespace
}  // namespace kestrova
