#include "core/time.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "support/scoped_env.hpp"

namespace velquarin::core {
namespace {

TEST(Time, ParseAndFormatKeepTheZone) {
  struct Case {
    const char* in;
    const char* nano;
    const char* whole;
  };
  const Case cases[] = {
      {"2024-03-01T10:20:30Z", "2024-03-01T10:20:30Z", "2024-03-01T10:20:30Z"},
      {"2024-03-01T10:20:30.5+02:00", "2024-03-01T10:20:30.5+02:00", "2024-03-01T10:20:30+02:00"},
      {"2024-03-01T10:20:30.123456789-07:30", "2024-03-01T10:20:30.123456789-07:30", "2024-03-01T10:20:30-07:30"},
      {"2024-03-01T10:20:30.100+00:00", "2024-03-01T10:20:30.1Z", "2024-03-01T10:20:30Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    auto t = Time::ParseRFC3339(c.in);
    ASSERT_TRUE(t) << c.in << ": " << t.error().message();
    EXPECT_EQ(t->FormatRFC3339Nano(), c.nano) << c.in;
    EXPECT_EQ(t->FormatRFC3339(), c.whole) << c.in;
  }
  EXPECT_TRUE(Time::ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
  EXPECT_TRUE(Time().IsZero());
  EXPECT_EQ(Time().FormatRFC3339(), "0001-01-01T00:00:00Z");
}

TEST(Time, SameInstantInDifferentZonesIsEqualButNotIdentical) {
  const auto a = *Time::ParseRFC3339("2024-03-01T12:00:00+02:00");
  const auto b = *Time::ParseRFC3339("2024-03-01T10:00:00Z");
  EXPECT_TRUE(a.Equal(b));
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.Add(std::chrono::nanoseconds(1)).After(b));
  EXPECT_TRUE(b.Add(std::chrono::seconds(-1)).Before(a));
  EXPECT_EQ(a.Add(std::chrono::milliseconds(1500)).FormatRFC3339Nano(), "2024-03-01T12:00:01.5+02:00");
  EXPECT_EQ(a.Add(std::chrono::milliseconds(-1)).FormatRFC3339Nano(), "2024-03-01T11:59:59.999+02:00");
}

TEST(Time, SubSaturatesFarApartInstants) {
  using Limits = std::numeric_limits<std::int64_t>;
  const Time now = Time::FromUnix(1709294400);
  const Time far = Time::FromUnix(253402300799);  // 9999-12-31T23:59:59Z
  EXPECT_EQ(far.Sub(now).count(), Limits::max());
  EXPECT_EQ(Time().Sub(now).count(), Limits::min());
  EXPECT_EQ(now.Add(std::chrono::hours(24)).Sub(now), std::chrono::hours(24));
  EXPECT_EQ(Time::FromUnix(10, 250).Sub(Time::FromUnix(11, 500)).count(), -1'000'000'250);
}

TEST(Time, LocalTakesTheZoneOfTheInstant) {
  {
    testing::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    EXPECT_EQ(Time::FromUnix(1704067200).Local().FormatRFC3339(), "2024-01-01T01:00:00+01:00");
    EXPECT_EQ(Time::FromUnix(1719792000).Local().FormatRFC3339(), "2024-07-01T02:00:00+02:00");
  }
  ::tzset();
}

TEST(Time, RejectsMalformedText) {
  for (const char* bad : {"", "2024-03-01", "2024-03-01T10:20:30", "2024-13-01T10:20:30Z", "2024-02-30T10:20:30Z",
                          "2024-03-01T10:20:30.Z", "2024-03-01T10:20:30.1234567891Z", "2024-03-01T25:20:30Z",
                          "2024-03-01T10:20:30+0200", "x"}) {
    EXPECT_FALSE(Time::ParseRFC3339(bad)) << bad;
  }
  EXPECT_EQ(Time::ParseRFC3339("2024-03-01 10:20:30Z").error().message(),
            R"(parsing time "2024-03-01 10:20:30Z" as "2006-01-02T15:04:05Z07:00": cannot parse " 10:20:30Z" as "T")");
}

}  // namespace
}  // namespace velquarin::core
