/*
 * Tests TokenSet's validity window and its YAML and JSON forms: which fields are left out when
 * empty, how an expiry with fractional seconds and an offset is written, that encoded forms decode
 * back to equal sets, and that YAML decode errors show no value.
 */
#include "sdk/service/auth/token_set.hpp"

#include "core/codec/codec.hpp"

#include <gtest/gtest.h>

namespace velquarin::service::auth {
namespace {

// 2024-03-01T12:00:00Z
const core::Time kNow = core::Time::FromUnix(1709294400);

// A set is valid while now is at or before the expiry and the access token is not empty. One
// nanosecond past the expiry is already invalid.
TEST(TokenSetTest, ValidUntilAndIncludingTheExpiry) {
  struct Case {
    std::string access_token;
    std::chrono::nanoseconds expiry_from_now;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"a", std::chrono::seconds(0), true},
      {"a", std::chrono::seconds(1), true},
      {"a", std::chrono::nanoseconds(-1), false},
      {"", std::chrono::hours(1), false},
  };
  for (const auto& c : cases) {
    const TokenSet tokens{c.access_token, "r", "i", kNow.Add(c.expiry_from_now)};
    EXPECT_EQ(tokens.IsValid(kNow), c.valid) << c.expiry_from_now.count();
  }
  EXPECT_FALSE(TokenSet{}.IsValid(kNow));
}

TEST(TokenSetTest, YamlFormLeavesOutEmptyValues) {
  // The second FromUnix argument gives the nanoseconds (.5) and the third the offset in seconds
  // (3600 is +01:00).
  const TokenSet full{.AccessToken = "a.b.c",
                      .RefreshToken = "r-1",
                      .IdToken = "i-1",
                      .Expiry = core::Time::FromUnix(1709294400, 500000000, 3600)};
  EXPECT_EQ(codec::EncodeYaml(full).value(),
            "access_token: a.b.c\nrefresh_token: r-1\nid_token: i-1\nexpiry: 2024-03-01T13:00:00.5+01:00\n");
  // A zero offset is written as Z. The fraction keeps only its significant digits: .5 here,
  // .123456789 below.
  EXPECT_EQ(codec::EncodeYaml(TokenSet{"", "r-1", "", core::Time::FromUnix(1709294400, 123456789)}).value(),
            "refresh_token: r-1\nexpiry: 2024-03-01T12:00:00.123456789Z\n");
  // YAML leaves out even the zero expiry, so an empty set is written as {}. JSON keeps the zero
  // expiry (below).
  EXPECT_EQ(codec::EncodeYaml(TokenSet{}).value(), "{}\n");

  auto back = codec::DecodeYaml<TokenSet>(codec::EncodeYaml(full).value());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->AccessToken, full.AccessToken);
  EXPECT_EQ(back->RefreshToken, full.RefreshToken);
  EXPECT_EQ(back->IdToken, full.IdToken);
  EXPECT_EQ(back->Expiry, full.Expiry);
}

TEST(TokenSetTest, YamlIsReadLenientlyAndErrorsShowNoValue) {
  // An empty value and unknown keys are accepted, and an absent expiry stays zero.
  auto lenient = codec::DecodeYaml<TokenSet>("access_token: a\nrefresh_token:\nunknown: [1]\n");
  ASSERT_TRUE(lenient.has_value());
  EXPECT_EQ(lenient->AccessToken, "a");
  EXPECT_TRUE(lenient->RefreshToken.empty());
  EXPECT_TRUE(lenient->Expiry.IsZero());

  // No error text shows a value that could be a token.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"access_token: [s3cr3t]\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string"},
      {"s3cr3t", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str into auth.TokenSet"},
      {"12345", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int into auth.TokenSet"},
  };
  for (const auto& [text, message] : failures) {
    auto decoded = codec::DecodeYaml<TokenSet>(text);
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_EQ(decoded.error().message(), message);
  }
  // An unparseable expiry fails too; its message is not checked here.
  EXPECT_FALSE(codec::DecodeYaml<TokenSet>("expiry: soon").has_value());
}

TEST(TokenSetTest, JsonLeavesOutEmptyTokensAndReadsBack) {
  // An offset of -18000 seconds is written as -05:00, and the empty refresh token is left out.
  const TokenSet full{"a", "", "i", core::Time::FromUnix(1709294400, 0, -18000)};
  EXPECT_EQ(codec::EncodeJson(full).value(),
            R"({"access_token":"a","id_token":"i","expiry":"2024-03-01T07:00:00-05:00"})");
  // JSON keeps expiry even when it is zero, written as the zero time.
  EXPECT_EQ(codec::EncodeJson(TokenSet{}).value(), R"({"expiry":"0001-01-01T00:00:00Z"})");

  auto back = codec::DecodeJson<TokenSet>(codec::EncodeJson(full).value());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->AccessToken, "a");
  EXPECT_EQ(back->IdToken, "i");
  EXPECT_EQ(back->Expiry, full.Expiry);
}

}  // namespace
}  // namespace velquarin::service::auth
