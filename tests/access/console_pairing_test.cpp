// Pairing codes: taken only while a pairing window is open, a right code pairs once and closes the
// window, wrong ones are limited per address and per IPv6 /64, and the PC is told what happened.

#include "access/console_pairing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

using TResult = TConsolePairing::TAttempt::TResult;
using TClock = TConsolePairing::TClock;
using std::chrono::minutes;
using std::chrono::seconds;

std::string WrongCode(const std::string& code) { return code == "00000000" ? "00000001" : "00000000"; }

// A list that already holds a paired browser: no window opens by itself.
struct TPairedBefore {
  TPairedBefore() { Approvals.AddBrowser("192.168.1.9 (Wii U)", std::string(64, 'a')); }
  TConsoleApprovals Approvals;
};

struct TWindowLog {
  void Watch(TConsolePairing& pairing) {
    pairing.OnWindowChanged = [this](const TConsolePairing::TWindow& window) { Windows.push_back(window); };
    pairing.OnWrongCode = [this](const std::string& address) { Wrong.push_back(address); };
    pairing.OnPaired = [this](const std::string& label) { Paired.push_back(label); };
  }
  std::vector<TConsolePairing::TWindow> Windows;
  std::vector<std::string> Wrong, Paired;
};

TEST(ConsolePairingTest, WithNothingPairedTheWindowIsOpenUntilTheFirstPairing) {
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);
  TWindowLog log;
  log.Watch(pairing);
  const auto start = TClock::now();
  const auto window = pairing.Window(start);
  ASSERT_TRUE(window.Open);
  EXPECT_FALSE(window.End.has_value()) << "no time limit";
  ASSERT_EQ(window.Code.size(), 8u);
  EXPECT_EQ(window.Code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_TRUE(pairing.WindowOpen(start + std::chrono::hours(24 * 30)));

  const auto attempt = pairing.TryCode("192.168.1.23", window.Code, "192.168.1.23 (Wii U)", start);
  ASSERT_EQ(attempt.Result, TResult::Paired);
  EXPECT_EQ(attempt.Token.size(), 32u);  // 128 random bits
  EXPECT_TRUE(attempt.Note.empty());
  EXPECT_TRUE(pairing.IsPaired(attempt.Token));
  EXPECT_FALSE(pairing.IsPaired(""));
  EXPECT_FALSE(pairing.IsPaired(attempt.Token + "0"));
  // Only the hash is kept.
  ASSERT_EQ(approvals.List().size(), 1u);
  EXPECT_EQ(approvals.List()[0].TokenHash.size(), 64u);
  EXPECT_EQ(approvals.List()[0].TokenHash.find(attempt.Token), std::string::npos);

  // The PC is told who paired, then that pairing closed; the code pairs nothing more.
  EXPECT_EQ(log.Paired, std::vector<std::string>{"192.168.1.23 (Wii U)"});
  ASSERT_EQ(log.Windows.size(), 1u);
  EXPECT_FALSE(log.Windows[0].Open);
  EXPECT_TRUE(log.Windows[0].Code.empty());
  EXPECT_FALSE(pairing.WindowOpen(start));
  EXPECT_EQ(pairing.Code(start), "");
  EXPECT_EQ(pairing.TryCode("192.168.1.24", window.Code, "second", start).Result, TResult::Closed);
  EXPECT_EQ(approvals.List().size(), 1u);
}

TEST(ConsolePairingTest, WithAPairedConsoleNoCodeIsTakenUntilTheUserOpensPairing) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  const auto start = TClock::now();
  EXPECT_FALSE(pairing.WindowOpen(start));
  EXPECT_EQ(pairing.Code(start), "");
  // Nothing is compared, and nothing counts against the address: its tries are all there later.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(pairing.TryCode("10.0.0.1", "1234567" + std::to_string(i), "", start).Result, TResult::Closed);
  EXPECT_EQ(pairing.TryCode("10.0.0.1", "", "", start).Result, TResult::Closed);

  pairing.OpenWindow(start);
  const std::string code = pairing.Code(start);
  for (int i = 0; i < TConsolePairing::WrongCodesPerBucket; ++i)
    EXPECT_EQ(pairing.TryCode("10.0.0.1", WrongCode(code), "", start).Result, TResult::WrongCode);
}

TEST(ConsolePairingTest, TheUsersWindowLastsFiveMinutesAndEachOpeningDrawsANewCode) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  TWindowLog log;
  log.Watch(pairing);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  ASSERT_EQ(log.Windows.size(), 1u);
  EXPECT_TRUE(log.Windows[0].Open);
  EXPECT_EQ(log.Windows[0].End, start + minutes(5));
  const std::string code = log.Windows[0].Code;
  EXPECT_EQ(pairing.Code(start), code);

  EXPECT_TRUE(pairing.WindowOpen(start + minutes(5) - seconds(1)));
  EXPECT_EQ(log.Windows.size(), 1u);
  // Whoever looks at the end closes it, and the PC is told once.
  EXPECT_FALSE(pairing.WindowOpen(start + minutes(5)));
  ASSERT_EQ(log.Windows.size(), 2u);
  EXPECT_FALSE(log.Windows[1].Open);
  EXPECT_EQ(pairing.TryCode("192.168.1.23", code, "", start + minutes(5)).Result, TResult::Closed);
  EXPECT_EQ(log.Windows.size(), 2u);

  std::set<std::string> codes{code};
  for (int i = 1; i <= 20; ++i) {
    pairing.OpenWindow(start + minutes(10 * i));
    codes.insert(pairing.Code(start + minutes(10 * i)));
  }
  EXPECT_EQ(codes.size(), 21u);
  // The first code is only a wrong one in a later window.
  EXPECT_EQ(pairing.TryCode("192.168.1.23", code, "", start + minutes(200)).Result, TResult::WrongCode);
}

TEST(ConsolePairingTest, TheUsersWindowEndsAtTheFirstPairing) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  TWindowLog log;
  const auto start = TClock::now();
  const struct {
    const char* Name;
    std::string (*Enter)(const std::string& code);
  } forms[] = {
      {"as shown", [](const std::string& c) { return GroupedCode(c); }},
      {"plain", [](const std::string& c) { return c; }},
      {"with a dash", [](const std::string& c) { return c.substr(0, 4) + "-" + c.substr(4); }},
      {"spaced out", [](const std::string& c) { return " " + c.substr(0, 2) + " " + c.substr(2, 3) + " " + c.substr(5) + " "; }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.Name);
    log = {};
    log.Watch(pairing);
    pairing.OpenWindow(start);
    const std::string code = pairing.Code(start);
    EXPECT_EQ(pairing.TryCode("192.168.1.23", form.Enter(code), "192.168.1.23 (Wii U)", start + minutes(1)).Result,
              TResult::Paired);
    EXPECT_EQ(pairing.TryCode("192.168.1.24", code, "", start + minutes(1)).Result, TResult::Closed);
    ASSERT_EQ(log.Windows.size(), 2u);
    EXPECT_FALSE(log.Windows[1].Open);
    // Its end passes unnoticed: it is closed already.
    EXPECT_FALSE(pairing.WindowOpen(start + minutes(6)));
    EXPECT_EQ(log.Windows.size(), 2u);
  }
  EXPECT_EQ(before.Approvals.List().size(), 1u + std::size(forms));
}

TEST(ConsolePairingTest, TheAutomaticWindowOutlastsTheUsersAndOpensAgainWhenTheListEmpties) {
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);
  TWindowLog log;
  log.Watch(pairing);
  const auto start = TClock::now();
  const std::string first = pairing.Code(start);
  // "Pair a console…" while nothing is paired: a new code, still open until a pairing.
  pairing.OpenWindow(start);
  const std::string second = pairing.Code(start);
  EXPECT_NE(second, first);
  EXPECT_EQ(pairing.TryCode("10.0.0.1", first, "", start).Result, TResult::WrongCode);
  EXPECT_FALSE(pairing.WindowEnd(start).has_value());
  EXPECT_TRUE(pairing.WindowOpen(start + minutes(6)));
  EXPECT_EQ(pairing.Code(start + minutes(6)), second);
  EXPECT_EQ(pairing.TryCode("10.0.0.2", second, "", start + minutes(6)).Result, TResult::Paired);
  EXPECT_FALSE(pairing.WindowOpen(start + minutes(6)));

  // The user removes the one paired console: pairing opens as at a first start, with a new code.
  log = {};
  log.Watch(pairing);
  approvals.Remove(0);
  pairing.ConsolesChanged(start + minutes(7));
  ASSERT_EQ(log.Windows.size(), 1u);
  EXPECT_TRUE(log.Windows[0].Open);
  EXPECT_FALSE(log.Windows[0].End.has_value());
  EXPECT_NE(log.Windows[0].Code, second);
  pairing.ConsolesChanged(start + minutes(7));
  EXPECT_EQ(log.Windows.size(), 1u) << "told once";
  // A browser paired meanwhile by another program (the file changed): closed again.
  approvals.AddBrowser("elsewhere", std::string(64, 'b'));
  pairing.ConsolesChanged(start + minutes(8));
  ASSERT_EQ(log.Windows.size(), 2u);
  EXPECT_FALSE(log.Windows[1].Open);
  EXPECT_FALSE(pairing.WindowOpen(start + minutes(8)));
}

TEST(ConsolePairingTest, WrongCodesWaitUntilTheOldestIsFiveMinutesOld) {
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);  // open throughout: nothing is paired
  const auto start = TClock::now();
  const std::string code = pairing.Code(start);
  const std::string wrong = WrongCode(code);
  for (int i = 0; i < TConsolePairing::WrongCodesPerBucket; ++i)
    EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start + seconds(10 * i)).Result, TResult::WrongCode);
  // Then even the right code does not count, and the wait is told: until the first try is 5 minutes old.
  const auto paused = pairing.TryCode("10.0.0.1", code, "", start + seconds(60));
  EXPECT_EQ(paused.Result, TResult::TooManyAttempts);
  EXPECT_EQ(paused.RetryAfter, seconds(240));
  EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start + seconds(299)).RetryAfter, seconds(1));
  // One try frees up as the oldest ages out, and counts again.
  EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start + seconds(300)).Result, TResult::WrongCode);
  const auto again = pairing.TryCode("10.0.0.1", code, "", start + seconds(301));
  EXPECT_EQ(again.Result, TResult::TooManyAttempts);
  EXPECT_EQ(again.RetryAfter, seconds(9));
  EXPECT_EQ(pairing.TryCode("10.0.0.1", GroupedCode(code), "", start + seconds(310)).Result, TResult::Paired);
}

TEST(ConsolePairingTest, SixtyFourAddressesFloodingDoNotStopTheRightCodeFromAnother) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  const std::string code = pairing.Code(start);
  int refused = 0;
  for (int round = 0; round < 3; ++round)
    for (int host = 1; host <= 64; ++host)
      for (int i = 0; i < TConsolePairing::WrongCodesPerBucket; ++i) {
        const auto attempt = pairing.TryCode("10.9.0." + std::to_string(host), WrongCode(code), "",
                                             start + seconds(round * 10));
        if (attempt.Result == TResult::TooManyAttempts) ++refused;
        else EXPECT_EQ(attempt.Result, TResult::WrongCode);
      }
  // Each address had its five; the rest waited.
  EXPECT_EQ(refused, 2 * 64 * TConsolePairing::WrongCodesPerBucket);
  EXPECT_EQ(pairing.TryCode("192.168.1.23", code, "192.168.1.23 (Wii U)", start + seconds(30)).Result, TResult::Paired);
}

TEST(ConsolePairingTest, AnIPv6Slash64IsOneBucket) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  const std::string wrong = WrongCode(pairing.Code(start));
  for (int i = 1; i <= TConsolePairing::WrongCodesPerBucket; ++i)
    EXPECT_EQ(pairing.TryCode("2001:db8:1:2::" + std::to_string(i), wrong, "", start).Result, TResult::WrongCode);
  const struct {
    const char* Address;
    TResult Result;
  } cases[] = {
      {"2001:db8:1:2::99", TResult::TooManyAttempts},           // a new address of the same /64
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", TResult::TooManyAttempts},
      {"2001:db8:1:3::1", TResult::WrongCode},                  // the next /64
      {"10.0.0.1", TResult::WrongCode},
  };
  for (const auto& c : cases) EXPECT_EQ(pairing.TryCode(c.Address, wrong, "", start).Result, c.Result) << c.Address;
  // An IPv4 address written as IPv6 is the IPv4 address.
  for (int i = 0; i < TConsolePairing::WrongCodesPerBucket - 1; ++i)
    EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start).Result, TResult::WrongCode);
  EXPECT_EQ(pairing.TryCode("::ffff:10.0.0.1", wrong, "", start).Result, TResult::TooManyAttempts);
}

TEST(ConsolePairingTest, BucketsOfAnAddress) {
  const struct {
    const char* Address;
    std::vector<std::string> Buckets;
  } cases[] = {
      {"192.168.1.50", {"192.168.1.50"}},
      {"::ffff:192.168.1.50", {"192.168.1.50"}},
      {"2001:db8:1:2:aa:bb:cc:dd", {"2001:db8:1:2:aa:bb:cc:dd", "2001:db8:1:2::/64"}},
      {"fd00::5", {"fd00::5", "fd00::/64"}},
      {"fe80::1%4242", {"fe80::1%4242", "fe80::/64%4242"}},  // link-local: one /64 per link
      {"no address", {"no address"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PairingBuckets(c.Address), c.Buckets) << c.Address;
}

TEST(ConsolePairingTest, EntriesThatCannotBeACodeAreNotCounted) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  TWindowLog log;
  log.Watch(pairing);
  const std::string code = pairing.Code(start);
  for (int round = 0; round < 3; ++round)
    for (const std::string& entry : {std::string(), std::string("1234"), std::string("abcdefgh"), code + "0",
                                     code.substr(0, 7), std::string("1234 567x")})
      EXPECT_EQ(pairing.TryCode("10.0.0.1", entry, "", start).Result, TResult::WrongCode) << entry;
  EXPECT_TRUE(log.Wrong.empty());
  EXPECT_EQ(pairing.TryCode("10.0.0.1", code, "", start).Result, TResult::Paired);
}

TEST(ConsolePairingTest, TheBookkeepingForgetsTheOldestBucketWhenFull) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  const std::string wrong = WrongCode(pairing.Code(start));
  for (int i = 0; i < TConsolePairing::WrongCodesPerBucket; ++i) pairing.TryCode("10.0.0.1", wrong, "", start);
  ASSERT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start).Result, TResult::TooManyAttempts);
  // As many other addresses as there are buckets: the first address's is the one forgotten.
  for (size_t i = 0; i < TConsolePairing::MaxBuckets; ++i) {
    const std::string address = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    ASSERT_EQ(pairing.TryCode(address, wrong, "", start + seconds(1)).Result, TResult::WrongCode) << address;
  }
  EXPECT_EQ(pairing.TryCode("10.0.0.1", wrong, "", start + seconds(2)).Result, TResult::WrongCode);
  // The newer ones are still counted.
  for (int i = 1; i < TConsolePairing::WrongCodesPerBucket; ++i) pairing.TryCode("10.1.15.255", wrong, "", start + seconds(2));
  EXPECT_EQ(pairing.TryCode("10.1.15.255", wrong, "", start + seconds(2)).Result, TResult::TooManyAttempts);
}

TEST(ConsolePairingTest, WrongCodesAreToldOncePerAddressAndMinute) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  TWindowLog log;
  log.Watch(pairing);
  const auto start = TClock::now();
  pairing.OpenWindow(start);
  const std::string wrong = WrongCode(pairing.Code(start));
  const struct {
    const char* Address;
    int Second;
  } tries[] = {{"192.168.1.50", 0}, {"192.168.1.50", 10}, {"192.168.1.51", 20}, {"192.168.1.50", 59},
               {"192.168.1.50", 60}, {"192.168.1.51", 70}, {"192.168.1.51", 79}};
  for (const auto& t : tries) pairing.TryCode(t.Address, wrong, "", start + seconds(t.Second));
  EXPECT_EQ(log.Wrong, (std::vector<std::string>{"192.168.1.50", "192.168.1.51", "192.168.1.50"}));
  // The fifth wrong code, a minute after the last notice, is told; the refused tries after it are not.
  EXPECT_EQ(pairing.TryCode("192.168.1.50", wrong, "", start + seconds(130)).Result, TResult::WrongCode);
  EXPECT_EQ(log.Wrong.size(), 4u);
  for (int second : {200, 260})
    EXPECT_EQ(pairing.TryCode("192.168.1.50", wrong, "", start + seconds(second)).Result, TResult::TooManyAttempts);
  EXPECT_EQ(log.Wrong.size(), 4u);
}

TEST(ConsolePairingTest, CallbacksMayAskThePairingAgain) {
  // A face that reads the state from inside a callback must not find it locked.
  TConsoleApprovals approvals;
  TConsolePairing pairing(approvals);
  std::vector<bool> seen;
  pairing.OnWindowChanged = [&](const TConsolePairing::TWindow&) { seen.push_back(pairing.WindowOpen()); };
  pairing.OnPaired = [&](const std::string&) { seen.push_back(pairing.WindowOpen()); };
  pairing.OnWrongCode = [&](const std::string&) { seen.push_back(pairing.WindowOpen()); };
  const std::string code = pairing.Code();
  pairing.TryCode("10.0.0.1", WrongCode(code), "");
  pairing.OpenWindow();
  pairing.TryCode("10.0.0.1", pairing.Code(), "");
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, false}));
}

TEST(ConsolePairingTest, OfManyConnectionsWithTheRightCodeOnePairs) {
  TPairedBefore before;
  TConsolePairing pairing(before.Approvals);
  pairing.OpenWindow();
  const std::string code = pairing.Code();
  std::atomic<int> paired{0}, closed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      const auto result = pairing.TryCode("10.0.0." + std::to_string(t + 1), code, "");
      if (result.Result == TResult::Paired) ++paired;
      if (result.Result == TResult::Closed) ++closed;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(paired.load(), 1);
  EXPECT_EQ(closed.load(), 7);
  EXPECT_EQ(before.Approvals.List().size(), 2u);
}

TEST(ConsolePairingTest, CodesAreShownInTwoGroups) {
  EXPECT_EQ(GroupedCode("12345678"), "1234 5678");
  EXPECT_EQ(GroupedCode("00000042"), "0000 0042");
  EXPECT_EQ(GroupedCode(""), "");
}

}  // namespace
}  // namespace kestrova
