#include "sdk/service/auth/code_verifier.hpp"

#include <limits>
#include <set>

#include <gtest/gtest.h>
#include "support/auth_fixtures.hpp"

namespace velquarin::service::auth::testing {
namespace {

TEST(CodeVerifierTest, TakesLengthsFrom32To96AndNeverTheByte255) {
  const std::vector<std::pair<int, std::size_t>> accepted = {{32, 43}, {64, 86}, {96, 128}};
  for (const auto& [length, characters] : accepted) {
    auto verifier = CreateCodeVerifierWithLength(length, AllOnesLowByte());
    ASSERT_TRUE(verifier.has_value()) << length;
    EXPECT_EQ(verifier->String().size(), characters);
    const std::string bytes = DecodeRawUrl(verifier->Value);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(bytes.find('\xff'), std::string::npos) << verifier->Value;
  }
  for (const int length : {31, 97, 0, -1}) {
    auto verifier = CreateCodeVerifierWithLength(length, AllOnesLowByte());
    ASSERT_FALSE(verifier.has_value());
    EXPECT_EQ(verifier.error().message(), "invalid length: " + std::to_string(length));
  }
}

TEST(CodeVerifierTest, TopOfTheRangeIsDrawnAgain) {
  // 2^63 - 1 is 127 modulo 255; taking it would make low bytes more likely.
  auto flip = std::make_shared<bool>(false);
  Int63Source source = [flip] {
    *flip = !*flip;
    return *flip ? std::numeric_limits<std::int64_t>::max() : std::int64_t{254};
  };
  auto verifier = CreateCodeVerifierWithLength(32, source);
  ASSERT_TRUE(verifier.has_value());
  EXPECT_EQ(DecodeRawUrl(verifier->Value), std::string(32, '\xfe'));
}

// The example of RFC 7636, appendix B.
TEST(CodeVerifierTest, ChallengeMatchesTheKnownVector) {
  const CodeVerifier verifier{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"};
  EXPECT_EQ(verifier.CodeChallengeS256().value(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(CodeVerifierTest, ASourceThatFailsFailsTheVerifier) {
  auto draws = std::make_shared<int>(0);
  const Int63Source source = [draws]() -> core::Result<std::int64_t> {
    if (++*draws > 5) return core::Fail("no entropy");
    return 7;
  };
  auto verifier = CreateCodeVerifierWithLength(MinLength, source);
  ASSERT_FALSE(verifier.has_value());
  EXPECT_EQ(verifier.error().message(), "no entropy");
  EXPECT_EQ(*draws, 6);
}

TEST(CodeVerifierTest, SecureSourceGivesNonNegativeVaryingValues) {
  const Int63Source source = NewSecureRandSource();
  std::set<std::int64_t> seen;
  for (int i = 0; i < 16; ++i) {
    const auto value = source();
    ASSERT_TRUE(value.has_value()) << value.error().message();
    EXPECT_GE(*value, 0);
    seen.insert(*value);
  }
  EXPECT_GT(seen.size(), 1u);
  auto a = CreateCodeVerifierWithLength(MinLength, source);
  auto b = CreateCodeVerifierWithLength(MinLength, source);
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE(a->Value, b->Value);
}

}  // namespace
}  // namespace velquarin::service::auth::testing
