/*
 * Checks hashing, random bytes, secret comparison and hex text by direct calls; the tests share no
 * state.
 */
#include "system/secrets.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova {
namespace {

TEST(SecretsTest, Sha256MatchesTheStandardsExamples) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SecretsTest, RandomBytesDifferEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string bytes = SecureRandomBytes(16);
    ASSERT_EQ(bytes.size(), 16u);
    // The set drops duplicates, so a single repeated draw would leave fewer than 20 entries.
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_TRUE(SecureRandomBytes(0).empty());
}

TEST(SecretsTest, SecretsCompareByContent) {
  EXPECT_TRUE(SameSecret("123456", "123456"));
  EXPECT_FALSE(SameSecret("123456", "123457"));
  EXPECT_FALSE(SameSecret("123456", "12345"));
  // The length 3 is given because a plain C string would end at its leading zero byte.
  EXPECT_EQ(HexText(std::string("\x00\xAB\xFF", 3)), "00abff");
}

}  // namespace
}  // namespace kestrova
