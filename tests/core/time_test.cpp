/*
 * These tests pin down how Time reads and writes RFC 3339 text. ParseRFC3339 returns either a Time
 * or an error whose message quotes the input, the layout and the first element that failed.
 * FormatRFC3339 and FormatRFC3339Nano write the instant back in the zone it was read with. Other
 * tests check instant equality against full identity, saturating Sub, Add, and Local under a TZ
 * set for one scope. They also check that long inputs are shortened in errors through Quote and
 * OutsideText, and run a format-then-parse round trip over every month of years 0 to 9999.
 */
#include "core/time.hpp"

#include <gtest/gtest.h>

#include <date/date.h>
#include <fmt/format.h>

#include <ctime>
#include <limits>

#include "core/gotext.hpp"

#include "support/scoped_env.hpp"

namespace velquarin::core {
namespace {

// The nano form drops trailing fraction zeros, so ".100" becomes ".1". It writes any zero offset,
// including "+00:00" and "-00:00", as "Z", and it turns a comma separator and a lowercase 't' or
// 'z' into the canonical ".", 'T' and 'Z'.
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
      // The edges of the calendar, of fractions and of offsets.
      {"0000-01-01T00:00:00.000000001Z", "0000-01-01T00:00:00.000000001Z", "0000-01-01T00:00:00Z"},
      {"0000-02-29T12:00:00Z", "0000-02-29T12:00:00Z", "0000-02-29T12:00:00Z"},
      {"9999-12-31T23:59:59,999999999+23:59", "9999-12-31T23:59:59.999999999+23:59", "9999-12-31T23:59:59+23:59"},
      {"2024-02-29T23:59:59.999999999-23:59", "2024-02-29T23:59:59.999999999-23:59", "2024-02-29T23:59:59-23:59"},
      {"2000-02-29t12:00:00z", "2000-02-29T12:00:00Z", "2000-02-29T12:00:00Z"},
      {"2100-02-28T00:00:00.010-00:01", "2100-02-28T00:00:00.01-00:01", "2100-02-28T00:00:00-00:01"},
      {"1970-01-01T00:00:00-00:00", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
      // Fraction digits beyond the nanosecond are dropped, never rounded.
      {"2024-03-01T10:00:00.1234567891Z", "2024-03-01T10:00:00.123456789Z", "2024-03-01T10:00:00Z"},
      {"2024-12-31T23:59:59.99999999999999+01:00", "2024-12-31T23:59:59.999999999+01:00", "2024-12-31T23:59:59+01:00"},
      {"2024-03-01T10:00:00.0000000009Z", "2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"},
      {"2024-03-01T10:00:00,500000000000000000000000000000-07:00", "2024-03-01T10:00:00.5-07:00",
       "2024-03-01T10:00:00-07:00"},
  };
  for (const auto& c : cases) {
    auto t = Time::ParseRFC3339(c.in);
    // ASSERT rather than EXPECT, because the two checks below dereference t and need a successful
    // parse.
    ASSERT_TRUE(t) << c.in << ": " << t.error().message();
    EXPECT_EQ(t->FormatRFC3339Nano(), c.nano) << c.in;
    EXPECT_EQ(t->FormatRFC3339(), c.whole) << c.in;
  }
  // Midnight of January 1 of year 1 in UTC is the zero instant, and a default-constructed Time
  // holds that same instant.
  EXPECT_TRUE(Time::ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
  EXPECT_TRUE(Time().IsZero());
  EXPECT_EQ(Time().FormatRFC3339(), "0001-01-01T00:00:00Z");
}

// FromUnix takes seconds, nanoseconds and an offset in seconds. The offset -86399 is 23h59m59s,
// written as "-23:59", so its seconds are dropped from the text. The offset 360000 is 100 hours,
// written "+100:00" even though the parser accepts only two-digit hours. A year below 0 prints as
// "-001".
TEST(Time, FormatsEveryInstantItHolds) {
  struct Case {
    const char* name;
    Time time;
    const char* nano;
  };
  const Case cases[] = {
      {"zero time", Time(), "0001-01-01T00:00:00Z"},
      {"one nanosecond", Time::FromUnix(0, 1), "1970-01-01T00:00:00.000000001Z"},
      {"last nanosecond", Time::FromUnix(-1, 999'999'999), "1969-12-31T23:59:59.999999999Z"},
      {"negative offset", Time::FromUnix(0, 0, -86399), "1969-12-31T00:00:01-23:59"},
      {"offset past a day", Time::FromUnix(0, 0, 360000), "1970-01-05T04:00:00+100:00"},
      {"first day of year 0", Time::FromUnix(-62167219200), "0000-01-01T00:00:00Z"},
      {"before year 0", Time::FromUnix(-62167219201), "-001-12-31T23:59:59Z"},
      {"last second of 9999", Time::FromUnix(253402300799), "9999-12-31T23:59:59Z"},
      {"after year 9999", Time::FromUnix(253402300800, 5, 0), "10000-01-01T00:00:00.000000005Z"},
      {"back into 9999 by the offset", Time::FromUnix(253402300800, 0, -60), "9999-12-31T23:59:00-00:01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.time.FormatRFC3339Nano(), c.nano) << c.name;
    // Starting from "x" shows that AppendRFC3339Nano adds to the end of what the string holds
    // rather than replacing it.
    std::string appended = "x";
    c.time.AppendRFC3339Nano(appended);
    EXPECT_EQ(appended, std::string("x") + c.nano) << c.name;
  }
}

// The first and the last day of every month of the years RFC 3339 writes, at
// a time of day and in a zone that change from one to the next: the date is
// the calendar's, and the text reads back as the same time.
TEST(Time, EveryMonthOfTheFourDigitYearsFormatsAndReadsBack) {
  // n counts every tested day and drives the offset, the time of day and the nanoseconds, so each
  // case differs from the one before.
  std::int64_t n = 0;
  for (int year = 0; year <= 9999; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      const auto ym = date::year{year} / date::month{month};
      for (const date::year_month_day ymd : {ym / 1, date::year_month_day{ym / date::last}}) {
        ++n;
        // The offset spans -720 to +720 minutes. For example, n = 1 gives (1 - 720) * 60 = -43140
        // s, written as "-11:59".
        const auto offset = static_cast<std::int32_t>(n % 1441 - 720) * 60;
        const std::int64_t day = date::sys_days{ymd}.time_since_epoch().count();
        // Subtracting the offset makes the local wall time the start of ymd plus n*7 % 86400
        // seconds, so the local date stays ymd whatever the offset.
        const Time t = Time::FromUnix(day * 86400 + n * 7 % 86400 - offset,
                                      static_cast<std::int32_t>(n * 7919 % 1'000'000'000), offset);
        const std::string text = t.FormatRFC3339Nano();
        // The first 11 characters, "YYYY-MM-DDT", must be the calendar's date, which shows the
        // offset was applied to reach the local date.
        ASSERT_EQ(text.substr(0, 11), fmt::format("{:04}-{:02}-{:02}T", year, month, static_cast<unsigned>(ymd.day())));
        const auto parsed = Time::ParseRFC3339(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error().message();
        // == also compares the zone, so the round trip must keep the offset as well as the
        // instant.
        ASSERT_EQ(*parsed, t) << text;
      }
    }
  }
}

TEST(Time, SameInstantInDifferentZonesIsEqualButNotIdentical) {
  const auto a = *Time::ParseRFC3339("2024-03-01T12:00:00+02:00");
  const auto b = *Time::ParseRFC3339("2024-03-01T10:00:00Z");
  // Equal compares instants only, while == also compares the offset: 12:00+02:00 and 10:00Z are
  // the same instant but not identical.
  EXPECT_TRUE(a.Equal(b));
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.Add(std::chrono::nanoseconds(1)).After(b));
  EXPECT_TRUE(b.Add(std::chrono::seconds(-1)).Before(a));
  // Add keeps the zone of the Time it is called on, so the result still prints with +02:00.
  EXPECT_EQ(a.Add(std::chrono::milliseconds(1500)).FormatRFC3339Nano(), "2024-03-01T12:00:01.5+02:00");
  EXPECT_EQ(a.Add(std::chrono::milliseconds(-1)).FormatRFC3339Nano(), "2024-03-01T11:59:59.999+02:00");
}

TEST(Time, SubSaturatesFarApartInstants) {
  using Limits = std::numeric_limits<std::int64_t>;
  const Time now = Time::FromUnix(1709294400);
  const Time far = Time::FromUnix(253402300799);  // 9999-12-31T23:59:59Z
  // Year 9999 minus 2024 is far beyond the roughly 292 years that int64 nanoseconds can hold, so
  // Sub clamps to the maximum; the zero time minus now clamps to the minimum.
  EXPECT_EQ(far.Sub(now).count(), Limits::max());
  EXPECT_EQ(Time().Sub(now).count(), Limits::min());
  EXPECT_EQ(now.Add(std::chrono::hours(24)).Sub(now), std::chrono::hours(24));
  // 10.000000250 s minus 11.000000500 s is -1.000000250 s, which is -1000000250 ns.
  EXPECT_EQ(Time::FromUnix(10, 250).Sub(Time::FromUnix(11, 500)).count(), -1'000'000'250);
  // Just inside the limits, with fractions that make the whole seconds alone
  // overflow: the difference is exact.
  const Time late = Time::FromUnix(253402300799, 990'000'000);
  // late carries a 0.99 s fraction, so at these counts the whole-second difference alone would
  // overflow, but the fraction brings the result back into range.
  for (const std::int64_t count : {Limits::max() - 64, Limits::max(), Limits::min() + 64, Limits::min()}) {
    const std::chrono::nanoseconds apart(count);
    EXPECT_EQ(late.Add(apart).Sub(late), apart) << count;
    // Negating the minimum count would overflow, so the reverse difference clamps to the maximum
    // instead.
    EXPECT_EQ(late.Sub(late.Add(apart)), count == Limits::min() ? apart.max() : -apart) << count;
  }
}

TEST(Time, LocalTakesTheZoneOfTheInstant) {
  {
    // A POSIX rule: CET is one hour east, with CEST in summer from the last Sunday of March to the
    // last Sunday of October. tzset makes the C library read TZ again.
    testing::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    // 1704067200 is 2024-01-01T00:00Z, in winter time, and 1719792000 is 2024-07-01T00:00Z, in
    // summer time, so the two offsets differ.
    EXPECT_EQ(Time::FromUnix(1704067200).Local().FormatRFC3339(), "2024-01-01T01:00:00+01:00");
    EXPECT_EQ(Time::FromUnix(1719792000).Local().FormatRFC3339(), "2024-07-01T02:00:00+02:00");
  }
  ::tzset();
}

TEST(Time, RejectsMalformedText) {
  for (const char* bad : {"", "2024-03-01", "2024-03-01T10:20:30", "2024-13-01T10:20:30Z", "2024-02-30T10:20:30Z",
                          "2024-03-01T10:20:30.Z", "2024-03-01T10:20:30.1234567891", "2024-03-01T25:20:30Z",
                          "2024-03-01T10:20:30+0200", "x"}) {
    EXPECT_FALSE(Time::ParseRFC3339(bad)) << bad;
  }
  // The message quotes the input, the layout, and the unparsed rest together with the layout
  // element expected there.
  EXPECT_EQ(Time::ParseRFC3339("2024-03-01 10:20:30Z").error().message(),
            R"(parsing time "2024-03-01 10:20:30Z" as "2006-01-02T15:04:05Z07:00": cannot parse " 10:20:30Z" as "T")");
}

// Syntax is checked element by element from the left. Range errors come only once the whole text
// parses, and the last case shows that the offset range is checked before month, day, hour, minute
// and second.
TEST(Time, ErrorsNameTheFirstElementThatIsWrong) {
  struct Case {
    const char* in;
    const char* error;  // after `parsing time "IN"`
  };
  const Case cases[] = {
      {"", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "" as "2006")"},
      {"202", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "202" as "2006")"},
      {"2024-3-01T10:20:30Z", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "3-01T10:20:30Z" as "01")"},
      {"2024/03-01T10:20:30Z", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "/03-01T10:20:30Z" as "-")"},
      {"2024-03-01", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "" as "T")"},
      {"2024-03-01T1:20:30Z", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "1:20:30Z" as "15")"},
      {"2024-03-01T10:2x:30Z", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "2x:30Z" as "04")"},
      {"2024-03-01T10:20", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "" as ":")"},
      {"2024-03-01T10:20:3", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "3" as "05")"},
      {"2024-03-01T10:20:3\xff", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "3\xff" as "05")"},
      {"2024-03-01T10:20:30", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "" as "Z07:00")"},
      {"2024-03-01T10:20:30.Z", R"( as "2006-01-02T15:04:05Z07:00": cannot parse ".Z" as "Z07:00")"},
      {"2024-03-01T10:20:30.1234567891x", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "x" as "Z07:00")"},
      {"2024-03-01T10:20:30Zz", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "Zz" as "Z07:00")"},
      {"2024-03-01T10:20:30+0200", R"( as "2006-01-02T15:04:05Z07:00": cannot parse "+0200" as "Z07:00")"},
      {"2024-03-01T10:20:30+24:00", ": time zone offset out of range"},
      {"2024-03-01T10:20:30-23:60", ": time zone offset out of range"},
      {"2024-00-01T10:20:30Z", ": month out of range"},
      {"2024-13-01T10:20:30Z", ": month out of range"},
      {"2024-03-00T10:20:30Z", ": day out of range"},
      {"2024-04-31T10:20:30Z", ": day out of range"},
      {"2023-02-29T10:20:30Z", ": day out of range"},
      {"1900-02-29T10:20:30Z", ": day out of range"},
      {"2024-12-31T24:00:00Z", ": hour out of range"},
      {"2024-03-01T10:60:30Z", ": minute out of range"},
      {"2024-03-01T10:20:60Z", ": second out of range"},
      {"2024-13-32T25:61:61+24:00", ": time zone offset out of range"},
  };
  for (const auto& c : cases) {
    const auto parsed = Time::ParseRFC3339(c.in);
    ASSERT_FALSE(parsed) << c.in;
    EXPECT_EQ(parsed.error().message(), fmt::format("parsing time {}{}", Quote(c.in), c.error)) << c.in;
  }
}

// The input is 19 bytes of date and time plus 200000 'x', which is 200019 bytes. OutsideText
// shortens both the whole input and the unparsed tail.
TEST(Time, AnErrorCutsALongTimeTextLikeOtherOutsideText) {
  const std::string tail(200000, 'x');
  const auto parsed = Time::ParseRFC3339("2024-03-01T10:20:30" + tail);
  ASSERT_FALSE(parsed);
  const std::string text = "2024-03-01T10:20:30" + tail;
  EXPECT_EQ(parsed.error().message(),
            fmt::format("parsing time {} as \"2006-01-02T15:04:05Z07:00\": cannot parse {} as "
                        "\"Z07:00\"",
                        Quote(OutsideText(text)), Quote(OutsideText(tail))));
  // Both shortened quotes fit within kOutsideTextLimit each, and the remaining text of the message
  // is short.
  EXPECT_LT(parsed.error().message().size(), 2 * kOutsideTextLimit + 200);
  EXPECT_NE(parsed.error().message().find("(200019 bytes, 132 KiB left out)"), std::string::npos);
}

// Each place of the date and time, holding each byte that is not what the
// layout has there: the one wrong byte is found wherever it stands.
TEST(Time, ABadByteAnywhereInTheDateAndTimeIsRefused) {
  const std::string good = "2024-02-29T23:59:59Z";
  // The first 19 positions are the date and time up to the zone; positions 4, 7, 10, 13 and 16
  // hold separators.
  for (std::size_t i = 0; i < 19; ++i) {
    for (int b = 0; b < 256; ++b) {
      std::string text = good;
      text[i] = static_cast<char>(b);
      const bool digit_place = i != 4 && i != 7 && i != 10 && i != 13 && i != 16;
      // A separator place fits only its own byte, except that place 10 also accepts 't'.
      const bool fits = digit_place ? (b >= '0' && b <= '9') : (b == good[i] || (i == 10 && b == 't'));
      const auto parsed = Time::ParseRFC3339(text);
      // Only misfits are checked: a fitting digit can still give a date out of range, such as
      // month 13, with a different error.
      if (!fits) {
        ASSERT_FALSE(parsed) << i << " " << b;
        EXPECT_NE(parsed.error().message().find("cannot parse"), std::string::npos) << i << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace velquarin::core
