// Which homebrew senders are taken: this PC, approved addresses, and the first new one while
// pairing is open; everyone else is refused and told once, within bounds forged addresses cannot
// push.

#include "access/sender_approval.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using boost::asio::ip::make_address;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Distinct private addresses: 10.1.0.0, 10.1.0.1, ...
boost::asio::ip::address Nth(uint32_t n) { return boost::asio::ip::address_v4(0x0A010000u + n); }

struct TFixture {
  TConsoleApprovals Approvals;
  TSenderApproval Senders{Approvals};
  std::vector<std::string> Refused, Approved;
  TFixture() {
    Senders.OnRefused = [this](const std::string& a) { Refused.push_back(a); };
    Senders.OnApproved = [this](const std::string& a) { Approved.push_back(a); };
  }
};

TEST(SenderApprovalTest, ThisPcAndApprovedAddressesOnly) {
  TFixture f;
  EXPECT_TRUE(f.Senders.Allows(make_address("127.0.0.1")));
  EXPECT_TRUE(f.Senders.Allows(make_address("::1")));
  EXPECT_TRUE(f.Senders.Allows(make_address("::ffff:127.0.0.5")));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.Senders.Allows(make_address("192.168.1.23")));
  EXPECT_FALSE(f.Senders.Allows(make_address("::ffff:192.168.1.23")));  // the same console
  EXPECT_EQ(f.Refused, std::vector<std::string>{"192.168.1.23"});       // told once
  f.Senders.Approve("192.168.1.23");
  EXPECT_TRUE(f.Senders.Allows(make_address("192.168.1.23")));
  EXPECT_TRUE(f.Approvals.AddressApproved("192.168.1.23"));
  EXPECT_FALSE(f.Senders.Allows(make_address("192.168.1.24")));
  f.Senders.Required = false;
  EXPECT_TRUE(f.Senders.Allows(make_address("192.168.1.24")));
}

TEST(SenderApprovalTest, OpenPairingApprovesTheFirstNewSenderOnly) {
  TFixture f;
  const auto start = TSenderApproval::TClock::now();
  f.Senders.OpenPairing(seconds(120), start);
  EXPECT_TRUE(f.Senders.Allows(make_address("10.0.0.7"), start + seconds(5)));
  EXPECT_EQ(f.Approved, std::vector<std::string>{"10.0.0.7"});
  EXPECT_TRUE(f.Approvals.AddressApproved("10.0.0.7"));
  EXPECT_FALSE(f.Senders.Allows(make_address("10.0.0.8"), start + seconds(6)));  // one console per pairing
  EXPECT_TRUE(f.Senders.Allows(make_address("10.0.0.7"), start + seconds(7)));
  // A pairing nobody used ends by itself.
  f.Senders.OpenPairing(seconds(120), start);
  EXPECT_FALSE(f.Senders.Allows(make_address("10.0.0.9"), start + seconds(121)));
  EXPECT_EQ(f.Approved.size(), 1u);
}

TEST(SenderApprovalTest, NoMoreThanAFewNoticesInAnySecond) {
  TFixture f;
  const auto start = TSenderApproval::TClock::now();
  // A burst of new senders: the first five are told, the rest only refused.
  for (uint32_t i = 0; i < 50; ++i) EXPECT_FALSE(f.Senders.Allows(Nth(i), start + milliseconds(i)));
  ASSERT_EQ(f.Refused.size(), 5u);
  EXPECT_EQ(f.Refused.front(), "10.1.0.0");
  EXPECT_EQ(f.Refused.back(), "10.1.0.4");
  const struct {
    int AtMs;        // after start
    uint32_t Sender;
    bool Told;
  } cases[] = {
      {999, 100, false},   // a second since the first notice is not over yet
      {1000, 100, true},   // it is: room for one more
      {1000, 101, false},  // the second notice was at 1 ms
      {1001, 101, true},
      {1005, 3, false},    // told already, and remembered
      {1500, 10, true},    // refused unheard before, so told now
      {1501, 11, true},
      {1502, 12, true},
      {1503, 13, false},   // five notices since 1000 ms
      {5000, 13, true},    // the flood is over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AtMs);
    const size_t before = f.Refused.size();
    EXPECT_FALSE(f.Senders.Allows(Nth(c.Sender), start + milliseconds(c.AtMs)));
    EXPECT_EQ(f.Refused.size(), before + (c.Told ? 1 : 0));
    if (c.Told) {
      EXPECT_EQ(f.Refused.back(), Nth(c.Sender).to_string());
    }
  }
}

TEST(SenderApprovalTest, RemembersTheLastRefusedSendersOnly) {
  TFixture f;
  const size_t limit = TSenderApproval::RememberedRefusals;
  auto now = TSenderApproval::TClock::now();
  // Spaced out so that every new sender is told.
  auto refuse = [&](uint32_t sender) {
    now += milliseconds(250);
    const size_t before = f.Refused.size();
    EXPECT_FALSE(f.Senders.Allows(Nth(sender), now));
    return f.Refused.size() > before;
  };
  for (uint32_t i = 0; i < limit; ++i) ASSERT_TRUE(refuse(i)) << i;
  EXPECT_FALSE(refuse(0));         // still sending: kept as the latest
  EXPECT_TRUE(refuse(limit));      // one too many: the least recently refused (1) is forgotten
  EXPECT_FALSE(refuse(0));
  EXPECT_FALSE(refuse(2));
  EXPECT_TRUE(refuse(1));          // forgotten, so told again; 3 is forgotten now
  EXPECT_TRUE(refuse(3));
  EXPECT_FALSE(refuse(limit));
  EXPECT_EQ(f.Refused.size(), limit + 3);
}

TEST(SenderApprovalTest, AnApprovedAndLaterForgottenConsoleIsToldAgain) {
  TFixture f;
  auto now = TSenderApproval::TClock::now();
  EXPECT_FALSE(f.Senders.Allows(make_address("192.168.1.23"), now));
  f.Senders.Approve("192.168.1.23");
  f.Approvals.Clear();
  EXPECT_FALSE(f.Senders.Allows(make_address("192.168.1.23"), now + seconds(2)));
  EXPECT_EQ(f.Refused, (std::vector<std::string>{"192.168.1.23", "192.168.1.23"}));
}

}  // namespace
}  // namespace kestrova
