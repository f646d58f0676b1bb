/*
 * Checks that the text helpers give Go's standard-library forms: quoting, the three URL escapes
 * with their inverses, form encoding, header keys, method and status names, and durations. Each
 * escaped case is also read back, so escape and unescape are checked as pairs.
 */
#include "core/gotext.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velquarin::core {
namespace {

TEST(GoText, QuoteEscapesAsGoDoes) {
  // Printable UTF-8 stays as it is, while control bytes, an invalid byte and U+2028 become
  // escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},         {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\tnl\n", R"("tab\tnl\n")"}, {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"héllo ✓", "\"héllo ✓\""},      {"\xff", R"("\xff")"},
      {"\u2028", R"("\u2028")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Quote(in), want) << in;
}

TEST(GoText, PathsAndQueriesAreEscapedAsGoDoes) {
  struct Case {
    std::string in, path, query, percent;
  };
  // Path escaping keeps "$&+:=@", which the other two encode, and only query escaping writes a
  // blank as "+".
  const Case cases[] = {
      {"abc-_.~", "abc-_.~", "abc-_.~", "abc-_.~"},
      {"a/b", "a%2Fb", "a%2Fb", "a%2Fb"},
      {"a b", "a%20b", "a+b", "a%20b"},
      {"100%", "100%25", "100%25", "100%25"},
      {"q?x", "q%3Fx", "q%3Fx", "q%3Fx"},
      {"$&+:=@", "$&+:=@", "%24%26%2B%3A%3D%40", "%24%26%2B%3A%3D%40"},
      {";,", "%3B%2C", "%3B%2C", "%3B%2C"},
      {"é", "%C3%A9", "%C3%A9", "%C3%A9"},
      {std::string("\0\x01\n\x7f", 4), "%00%01%0A%7F", "%00%01%0A%7F", "%00%01%0A%7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathEscape(c.in), c.path) << c.in;
    EXPECT_EQ(QueryEscape(c.in), c.query) << c.in;
    EXPECT_EQ(PercentEscape(c.in), c.percent) << c.in;
    // back is reused for both reads, so each unescape must replace its contents rather than append
    // to them.
    std::string back;
    ASSERT_TRUE(QueryUnescape(c.query, back));
    EXPECT_EQ(back, c.in);
    ASSERT_TRUE(PercentUnescape(c.percent, back));
    EXPECT_EQ(back, c.in);
  }
  std::string out;
  // Only a query reads "+" as a blank.
  ASSERT_TRUE(PercentUnescape("a+b", out));
  EXPECT_EQ(out, "a+b");
  // Each of these has a percent sign not followed by two hex digits.
  for (const char* malformed : {"%4", "%zz", "a%", "%%41"}) {
    EXPECT_FALSE(QueryUnescape(malformed, out)) << malformed;
    EXPECT_FALSE(PercentUnescape(malformed, out)) << malformed;
  }
}

TEST(GoText, FormEncodeSortsKeys) {
  // Keys come out sorted, and a key with several values repeats once per value, in the order
  // given.
  EXPECT_EQ(FormEncode({{"scope", {"openid profile"}}, {"client_id", {"c/1"}}, {"b", {"1", "2"}}}),
            "b=1&b=2&client_id=c%2F1&scope=openid+profile");
}

TEST(GoText, HeadersMethodsAndStatusesTakeGoForms) {
  EXPECT_EQ(CanonicalHeaderKey("velquarin-token"), "Velquarin-Token");
  EXPECT_EQ(CanonicalHeaderKey("CONTENT-type"), "Content-Type");
  EXPECT_EQ(MethodTitle("PATCH"), "Patch");
  EXPECT_EQ(StatusText(404), "Not Found");
  EXPECT_EQ(StatusText(299), "");
}

TEST(GoText, DurationsArePrintedAsGoPrintsThem) {
  using std::chrono::nanoseconds;
  // Below a second the largest unit that fits is used, with a decimal fraction; from a second on,
  // every smaller unit down to seconds follows the leading one even when zero, as in 45m0s. The
  // int64 minimum prints one nanosecond longer than the maximum.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {1'100, "1.1µs"},
      {1'500'000, "1.5ms"},
      {999'999'999, "999.999999ms"},
      {1'000'000'000, "1s"},
      {45LL * 60 * 1'000'000'000, "45m0s"},
      {(23LL * 3600 + 59 * 60 + 58) * 1'000'000'000 + 500'000'000, "23h59m58.5s"},
      {3600LL * 1'000'000'000 + 1, "1h0m0.000000001s"},
      {-1'500'000'000, "-1.5s"},
      {-3'000, "-3µs"},
      {std::numeric_limits<std::int64_t>::max(), "2562047h47m16.854775807s"},
      {std::numeric_limits<std::int64_t>::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(DurationString(nanoseconds(n)), want) << n;
}

}  // namespace
}  // namespace velquarin::core
