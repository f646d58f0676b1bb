/*
 * Checks the base64, SHA-256 and secure random helpers against fixed cases: every base64 case is
 * encoded in both alphabets at once, SHA-256 digests are compared through their raw URL base64
 * form, and random draws are only checked for differing and for not staying zero.
 */
#include "core/encoding.hpp"

#include <array>

#include <gtest/gtest.h>

namespace velquarin::core {
namespace {

// One input with its expected text in each alphabet; the raw URL form drops the padding, so "Zg"
// stands where the standard form writes four characters.
struct Base64Case {
  std::string bytes;
  std::string standard;
  std::string raw_url;
};

TEST(EncodingTest, EncodesBase64InTheStandardAndRawUrlAlphabets) {
  const std::vector<Base64Case> cases = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      // The bytes that tell the alphabets apart.
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
      {std::string("\x00\xfb\xff", 3), "APv/", "APv_"},
      {"\xff\xfe", "//4=", "__4"},
      {"\xff", "/w==", "_w"},
      // Long input comes out on one line.
      {std::string(60, 'a'), "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh",
       "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(Base64RawUrlEncode(c.bytes), c.raw_url) << c.raw_url;
  }
}

TEST(EncodingTest, Sha256GivesTheKnownDigests) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"},
      {"abc", "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0"},
  };
  for (const auto& [input, digest] : cases) {
    const auto raw = Sha256(input);
    ASSERT_TRUE(raw) << raw.error().message();
    // 32 bytes make ten groups of three plus two left over, so each expected digest string is 43
    // characters long.
    EXPECT_EQ(raw->size(), 32u);
    EXPECT_EQ(Base64RawUrlEncode(*raw), digest) << input;
  }
}

TEST(EncodingTest, SecureRandomBytesFillsTheBuffer) {
  std::array<std::byte, 32> first{};
  std::array<std::byte, 32> second{};
  ASSERT_TRUE(SecureRandomBytes(first).has_value());
  ASSERT_TRUE(SecureRandomBytes(second).has_value());
  // Two 256-bit draws that agree, or one that stays all zero, mean no randomness.
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<std::byte, 32>{}));
  // An empty span has nothing to fill and must still succeed.
  EXPECT_TRUE(SecureRandomBytes({}).has_value());
}

}  // namespace
}  // namespace velquarin::core
