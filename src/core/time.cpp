#include "core/time.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>

#include <date/date.h>

#include "core/gotext.hpp"

namespace velquarin::core {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Calendar dates of the years 0 to 9999, which RFC 3339 writes, by Neri and
// Schneider's Euclidean affine functions in 32-bit arithmetic. Days are
// counted in the computational calendar from March 1st of the year -400: its
// years end with February, so a leap day comes last. Other years, which only
// instants made in code reach, go through the date library.
constexpr std::int64_t kFirstDay = -719528;  // 0000-01-01 from 1970-01-01
constexpr std::int64_t kEndDay = 2932897;    // 10000-01-01
constexpr std::uint32_t kDayShift = 719468 + 146097;

struct CivilDate {
  int year;
  unsigned month, day;
};

// The date `days` after 1970-01-01.
CivilDate CivilFromDays(std::int64_t days) {
  if (days < kFirstDay || days >= kEndDay) {
    const date::year_month_day ymd{date::sys_days{date::days{days}}};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
  }
  const auto n = static_cast<std::uint32_t>(days + kDayShift);
  const std::uint32_t century = (4 * n + 3) / 146097, day_of_century = (4 * n + 3) % 146097 / 4;
  const std::uint64_t p = std::uint64_t{2939745} * (4 * day_of_century + 3);
  const auto year = 100 * century + static_cast<std::uint32_t>(p >> 32);
  const std::uint32_t day_of_year = static_cast<std::uint32_t>(p) / 2939745 / 4;
  const std::uint32_t m = 2141 * day_of_year + 197913;
  const bool next_year = day_of_year >= 306;  // January or February
  return {static_cast<int>(year + next_year) - 400, next_year ? (m >> 16) - 12 : m >> 16, (m & 0xFFFF) / 2141 + 1};
}

// The days from 1970-01-01 to a valid date of the years 0 to 9999.
std::int64_t DaysFromCivil(unsigned year, unsigned month, unsigned day) {
  const bool previous_year = month <= 2;  // January and February end the computational year
  const std::uint32_t y = year + 400 - previous_year, m = previous_year ? month + 12 : month;
  const std::uint32_t century = y / 100;
  const std::uint32_t n = 1461 * y / 4 - century + century / 4 + (979 * m - 2919) / 32 + day - 1;
  return std::int64_t{n} - kDayShift;
}

bool IsLeapYear(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned char kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Writes v in decimal at p, zero-padded to `width` characters (a sign
// counts); returns the end.
char* PutPadded(char* p, std::int64_t v, int width) {
  if (v < 0) {
    *p++ = '-';
    return PutPadded(p, -v, width - 1);
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int pad = width - n; pad > 0; --pad) *p++ = '0';
  while (n > 0) *p++ = digits[--n];
  return p;
}

// "00" to "99", two characters each.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes v < 100 as two digits at p; returns the end.
char* Put2(char* p, unsigned v) {
  std::memcpy(p, &kDigitPairs[2 * v], 2);
  return p + 2;
}

// Writes the time at p (room for Time::kMaxRFC3339Size characters); returns the end.
char* PutTime(char* p, const Time& t, bool fraction);

std::string FormatWith(const Time& t, bool fraction) {
  char buf[Time::kMaxRFC3339Size];
  return std::string(buf, PutTime(buf, t, fraction));
}

char* PutTime(char* p, const Time& t, bool fraction) {
  const std::int64_t local = t.Unix() + t.Offset();
  const std::int64_t days = FloorDiv(local, 86400);
  const auto secs = static_cast<unsigned>(local - days * 86400);
  const CivilDate date = CivilFromDays(days);
  if (date.year >= 0 && date.year <= 9999) {
    const auto year = static_cast<unsigned>(date.year);
    p = Put2(Put2(p, year / 100), year % 100);
  } else {
    p = PutPadded(p, date.year, 4);
  }
  *p++ = '-';
  p = Put2(p, date.month);
  *p++ = '-';
  p = Put2(p, date.day);
  *p++ = 'T';
  p = Put2(p, secs / 3600);
  *p++ = ':';
  p = Put2(p, secs / 60 % 60);
  *p++ = ':';
  p = Put2(p, secs % 60);
  if (fraction && t.Nanos() != 0) {
    // Nine digits, trailing zeros dropped.
    const auto nanos = static_cast<unsigned>(t.Nanos());
    *p++ = '.';
    *p++ = static_cast<char>('0' + nanos / 100'000'000);
    p = Put2(p, nanos / 1'000'000 % 100);
    p = Put2(p, nanos / 10'000 % 100);
    p = Put2(p, nanos / 100 % 100);
    p = Put2(p, nanos % 100);
    while (p[-1] == '0') --p;
  }
  if (t.Offset() == 0) {
    *p++ = 'Z';
  } else {
    const std::int64_t off = t.Offset() < 0 ? -std::int64_t{t.Offset()} : t.Offset();
    *p++ = t.Offset() < 0 ? '-' : '+';
    p = off < 100 * 3600 ? Put2(p, static_cast<unsigned>(off / 3600)) : PutPadded(p, off / 3600, 2);
    *p++ = ':';
    p = Put2(p, static_cast<unsigned>(off / 60 % 60));
  }
  return p;
}

// Reads exactly n digits at pos; -1 when they are not there.
int Digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The time text comes from outside (a server's answer, a file): an error
// quotes it cut like any other outside text.
std::unexpected<Error> ParseError(std::string_view text, std::string_view rest, std::string_view elem) {
  return Failf("parsing time {} as {}: cannot parse {} as {}", Quote(OutsideText(text)), Quote(kLayout),
               Quote(OutsideText(rest)), Quote(elem));
}

std::unexpected<Error> RangeError(std::string_view text, std::string_view what) {
  return Failf("parsing time {}: {} out of range", Quote(OutsideText(text)), what);
}

// The date and time of the layout, '0' standing for a digit; 'T' may also be 't'.
constexpr std::string_view kDateTime = "0000-00-00T00:00:00";

// Eight bytes of kDateTime from `at` on. Taking `base` from a word of text
// leaves each digit's value and zero at each separator; a byte's high bit set
// after adding `over` means it is not what the layout has there.
struct LayoutWord {
  std::size_t at = 0;
  std::uint64_t base = 0;
  std::uint64_t over = 0;  // 0x80 less 10 at a digit, less 1 at a separator
  std::uint64_t fold = 0;  // 0x20 at the 'T', which makes it lower case
};

constexpr LayoutWord LayoutAt(std::size_t at) {
  LayoutWord word{.at = at};
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = kDateTime[at + i];
    const auto shift = 8 * i;
    word.base |= std::uint64_t{static_cast<unsigned char>(c == 'T' ? 't' : c)} << shift;
    word.over |= std::uint64_t{c == '0' ? 0x80u - 10 : 0x80u - 1} << shift;
    if (c == 'T') word.fold |= std::uint64_t{0x20} << shift;
  }
  return word;
}

// The date ("2006-01-"), the day and time ("02T15:04") and the time
// ("15:04:05"): three overlapping words cover the 19 bytes.
constexpr LayoutWord kDateWord = LayoutAt(0), kDayWord = LayoutAt(8), kTimeWord = LayoutAt(kDateTime.size() - 8);

// The bytes of `text` at word.at less the layout's, in `values`; false when
// they are not digits and separators where the layout has them. Bytes are read
// in memory order, so this holds on little-endian machines.
bool TakeLayout(std::string_view text, const LayoutWord& word, std::uint64_t& values) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, text.data() + word.at, sizeof w);
  values = (w | word.fold) - word.base;
  // The lowest byte below the layout's wraps to 0x8C or more, so a borrow it
  // passes on never hides it; without one, adding `over` carries nothing.
  return (((values + word.over) | values) & kHigh) == 0;
}

// The two-digit number at byte `byte` of a word of digit values.
unsigned PairAt(std::uint64_t values, int byte) {
  return static_cast<unsigned>(((values * 10 + (values >> 8)) >> (8 * byte)) & 0xFF);
}

// The error for a text that does not start with kDateTime: the first element
// that is not there.
std::unexpected<Error> DateTimeError(std::string_view text) {
  struct Element {
    std::size_t pos, width;
    std::string_view layout;
    char separator;  // expected after it, '\0' for none
  };
  static constexpr Element kElements[] = {
      {0, 4, "2006", '-'}, {5, 2, "01", '-'},  {8, 2, "02", 'T'},
      {11, 2, "15", ':'},  {14, 2, "04", ':'}, {17, 2, "05", '\0'},
  };
  for (const Element& e : kElements) {
    if (Digits(text, e.pos, e.width) < 0) return ParseError(text, text.substr(std::min(e.pos, text.size())), e.layout);
    if (e.separator != '\0') {
      const std::size_t sep = e.pos + e.width;
      const char want = e.separator;
      if (sep >= text.size() || (text[sep] != want && !(want == 'T' && text[sep] == 't'))) {
        return ParseError(text, text.substr(std::min(sep, text.size())), std::string_view(&e.separator, 1));
      }
    }
  }
  // Not reached when TakeLayout failed.
  return ParseError(text, text, "2006");
}

}  // namespace

Time Time::FromUnix(std::int64_t seconds, std::int32_t nanos, std::int32_t offset_seconds) {
  Time t;
  t.unix_ = seconds + FloorDiv(nanos, kNanosPerSecond);
  t.nanos_ = static_cast<std::int32_t>(nanos - FloorDiv(nanos, kNanosPerSecond) * kNanosPerSecond);
  t.offset_ = offset_seconds;
  return t;
}

Time Time::Now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return FromUnix(0, 0).Add(std::chrono::nanoseconds(ns));
}

Time Time::Add(std::chrono::nanoseconds d) const {
  // nanos_ + (d % 1s) stays within int32; FromUnix carries it into seconds.
  const auto total = static_cast<std::int32_t>(nanos_ + d.count() % kNanosPerSecond);
  return FromUnix(unix_ + d.count() / kNanosPerSecond, total, offset_);
}

Time Time::In(std::int32_t offset_seconds) const {
  Time t = *this;
  t.offset_ = offset_seconds;
  return t;
}

Time Time::Local() const {
  const auto seconds = static_cast<std::time_t>(unix_);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return In(0);
  return In(static_cast<std::int32_t>(local.tm_gmtoff));
}

std::chrono::nanoseconds Time::Sub(const Time& earlier) const {
  // Instants far apart (the zero time and today) differ by more than the
  // nanoseconds a 64-bit count holds: the difference saturates.
  using Limits = std::numeric_limits<std::int64_t>;
  std::int64_t seconds = unix_ - earlier.unix_;  // both within years 1 to 9999: no overflow
  std::int64_t fraction = nanos_ - earlier.nanos_;
  // A fraction of the other sign is borrowed from the seconds first, so that a
  // difference just inside the limits is not taken for one beyond them.
  if (seconds > 0 && fraction < 0) {
    --seconds;
    fraction += kNanosPerSecond;
  } else if (seconds < 0 && fraction > 0) {
    ++seconds;
    fraction -= kNanosPerSecond;
  }
  std::int64_t nanos = 0;
  if (__builtin_mul_overflow(seconds, kNanosPerSecond, &nanos) || __builtin_add_overflow(nanos, fraction, &nanos)) {
    return std::chrono::nanoseconds(seconds < 0 ? Limits::min() : Limits::max());
  }
  return std::chrono::nanoseconds(nanos);
}

std::string Time::FormatRFC3339() const { return FormatWith(*this, false); }
std::string Time::FormatRFC3339Nano() const { return FormatWith(*this, true); }

void Time::AppendRFC3339Nano(std::string& out) const {
  char buf[kMaxRFC3339Size];
  out.append(buf, PutTime(buf, *this, true));
}

char* Time::PutRFC3339Nano(char* at) const { return PutTime(at, *this, true); }

Result<Time> Time::ParseRFC3339(std::string_view text) {
  std::uint64_t date = 0, day_hour = 0, clock = 0;
  if (text.size() < kDateTime.size() || !TakeLayout(text, kDateWord, date) || !TakeLayout(text, kDayWord, day_hour) ||
      !TakeLayout(text, kTimeWord, clock)) {
    return DateTimeError(text);
  }
  const unsigned year = PairAt(date, 0) * 100 + PairAt(date, 2), month = PairAt(date, 5), day = PairAt(day_hour, 0);
  const unsigned hour = PairAt(day_hour, 3), minute = PairAt(day_hour, 6), second = PairAt(clock, 6);
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    std::size_t end = pos + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == pos + 1) return ParseError(text, text.substr(pos), "Z07:00");
    // Any number of digits; those beyond the nanosecond are dropped.
    const std::size_t n = std::min<std::size_t>(end - pos - 1, 9);
    std::int64_t frac = 0;
    for (std::size_t i = pos + 1; i <= pos + n; ++i) frac = frac * 10 + (text[i] - '0');
    for (std::size_t i = n; i < 9; ++i) frac *= 10;
    nanos = static_cast<std::int32_t>(frac);
    pos = end;
  }
  std::int32_t offset = 0;
  const std::string_view zone = text.substr(std::min(pos, text.size()));
  if (zone.size() == 1 && (zone[0] == 'Z' || zone[0] == 'z')) {
    offset = 0;
  } else {
    const int hh = Digits(zone, 1, 2), mm = Digits(zone, 4, 2);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || hh < 0 || mm < 0) {
      return ParseError(text, zone, "Z07:00");
    }
    if (hh > 23 || mm > 59) return RangeError(text, "time zone offset");
    offset = (hh * 3600 + mm * 60) * (zone[0] == '-' ? -1 : 1);
  }
  if (month < 1 || month > 12) return RangeError(text, "month");
  if (day < 1 || day > DaysInMonth(year, month)) return RangeError(text, "day");
  if (hour > 23) return RangeError(text, "hour");
  if (minute > 59) return RangeError(text, "minute");
  if (second > 59) return RangeError(text, "second");
  const std::int64_t days = DaysFromCivil(year, month, day);
  Time t;
  t.unix_ = days * 86400 + hour * 3600 + minute * 60 + second - offset;
  t.nanos_ = nanos;
  t.offset_ = offset;
  return t;
}

}  // namespace velquarin::core
