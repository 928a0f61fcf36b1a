#include "system/local_addresses.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

namespace kestrova {
namespace {

TEST(LocalAddressesTest, ListsTheMachinesAddressesAsIpLiterals) {
  const auto addresses = LocalAddresses();
  ASSERT_FALSE(addresses.empty());
  for (const auto& entry : addresses) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(entry.Address, ec);
    EXPECT_FALSE(ec) << entry.Address;
    EXPECT_FALSE(entry.Interface.empty()) << entry.Address;
  }
}

// Loopback is no network card and no way to the router, wherever the system lists it.
TEST(LocalAddressesTest, LoopbackIsVirtualAndOffTheDefaultRoute) {
  for (const auto& entry : LocalAddresses()) {
    boost::system::error_code ec;
    if (!boost::asio::ip::make_address(entry.Address, ec).is_loopback() || ec) continue;
    EXPECT_TRUE(entry.Virtual) << entry.Interface;
    EXPECT_FALSE(entry.DefaultRoute) << entry.Interface;
  }
}

}  // namespace
}  // namespace kestrova
