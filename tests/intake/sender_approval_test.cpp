// Which homebrew senders are taken: this PC, approved addresses, and the first new one while
// pairing is open; everyone else is refused and told once.

#include "intake/sender_approval.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using boost::asio::ip::make_address;
using std::chrono::seconds;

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

}  // namespace
}  // namespace kestrova
