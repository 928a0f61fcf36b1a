/*
 * Checks which addresses a peer filter admits by default, with any sender allowed and with its own
 * network list, and which network texts parse.
 */
#include "access/peer_filter.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(PeerFilterTest, LocalNetworksOnlyByDefault) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},        {"127.200.1.1", true},      {"10.1.2.3", true},
      {"172.16.0.1", true},       {"172.31.255.255", true},   {"172.32.0.1", false},
      {"172.15.255.255", false},  {"192.168.1.20", true},     {"192.169.0.1", false},
      {"169.254.10.10", true},    {"8.8.8.8", false},         {"100.64.0.1", false},
      {"::1", true},              {"fe80::1", true},          {"febf::1", true},
      {"fec0::1", false},         {"fd12:3456::1", true},     {"fc00::1", true},
      {"2001:db8::1", false},     {"::ffff:192.168.0.5", true}, {"::ffff:8.8.8.8", false},
      {"::ffff:127.0.0.1", true}, {"::", false},
  };
  TPeerFilter filter;
  for (const auto& [text, allowed] : cases)
    EXPECT_EQ(filter.Allows(boost::asio::ip::make_address(text)), allowed) << text;
  filter.SetAllowAnySender(true);
  EXPECT_TRUE(filter.Allows(boost::asio::ip::make_address("8.8.8.8")));
}

TEST(PeerFilterTest, ParsesNetworks) {
  EXPECT_TRUE(TPeerFilter::ParseNetwork("192.168.0.0/16"));
  EXPECT_TRUE(TPeerFilter::ParseNetwork("10.0.0.7"));
  EXPECT_TRUE(TPeerFilter::ParseNetwork("fe80::/10"));
  // Prefixes 33 and 129 are one past the address widths, 32 and 128 bits.
  for (const char* bad : {"", "10.0.0.0/33", "10.0.0.0/", "fe80::/129", "host/8", "10.0.0.0/8x"})
    EXPECT_FALSE(TPeerFilter::ParseNetwork(bad)) << bad;
  TPeerFilter filter;
  filter.SetNetworks({*TPeerFilter::ParseNetwork("10.0.0.7")});
  EXPECT_TRUE(filter.Allows(boost::asio::ip::make_address("10.0.0.7")));
  EXPECT_FALSE(filter.Allows(boost::asio::ip::make_address("10.0.0.8")));
  // Loopback is refused too: the set list replaces the defaults.
  EXPECT_FALSE(filter.Allows(boost::asio::ip::make_address("127.0.0.1")));
}

}  // namespace
}  // namespace kestrova
