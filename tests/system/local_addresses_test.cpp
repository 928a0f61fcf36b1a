#include "system/local_addresses.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>

namespace kestrova {
namespace {

TEST(LocalAddressesTest, ListsTheMachinesAddressesAsIpLiterals) {
  const auto addresses = LocalAddresses();
  ASSERT_FALSE(addresses.empty());
  for (const auto& text : addresses) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(text, ec);
    EXPECT_FALSE(ec) << text;
  }
}

}  // namespace
}  // namespace kestrova
