#include "core/time.hpp"

#include <ctime>
#include <limits>

#include <date/date.h>

#include "core/gotext.hpp"

namespace velquarin::core {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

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

// Writes the time at p (room for 64 characters); returns the end.
char* PutTime(char* p, const Time& t, bool fraction);

std::string FormatWith(const Time& t, bool fraction) {
  char buf[64];
  return std::string(buf, PutTime(buf, t, fraction));
}

char* PutTime(char* p, const Time& t, bool fraction) {
  const std::int64_t local = t.Unix() + t.Offset();
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t secs = local - days * 86400;
  const date::year_month_day ymd{date::sys_days{date::days{days}}};
  p = PutPadded(p, static_cast<int>(ymd.year()), 4);
  *p++ = '-';
  p = PutPadded(p, static_cast<unsigned>(ymd.month()), 2);
  *p++ = '-';
  p = PutPadded(p, static_cast<unsigned>(ymd.day()), 2);
  *p++ = 'T';
  p = PutPadded(p, secs / 3600, 2);
  *p++ = ':';
  p = PutPadded(p, secs / 60 % 60, 2);
  *p++ = ':';
  p = PutPadded(p, secs % 60, 2);
  if (fraction && t.Nanos() != 0) {
    *p++ = '.';
    p = PutPadded(p, t.Nanos(), 9);
    while (p[-1] == '0') --p;
  }
  if (t.Offset() == 0) {
    *p++ = 'Z';
  } else {
    const int off = t.Offset() < 0 ? -t.Offset() : t.Offset();
    *p++ = t.Offset() < 0 ? '-' : '+';
    p = PutPadded(p, off / 3600, 2);
    *p++ = ':';
    p = PutPadded(p, off / 60 % 60, 2);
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

std::unexpected<Error> ParseError(std::string_view text, std::string_view rest, std::string_view elem) {
  return Failf("parsing time {} as {}: cannot parse {} as {}", Quote(text), Quote(kLayout), Quote(rest), Quote(elem));
}

std::unexpected<Error> RangeError(std::string_view text, std::string_view what) {
  return Failf("parsing time {}: {} out of range", Quote(text), what);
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
  const std::int64_t seconds = unix_ - earlier.unix_;  // both within years 1 to 9999: no overflow
  std::int64_t nanos = 0;
  if (__builtin_mul_overflow(seconds, kNanosPerSecond, &nanos) ||
      __builtin_add_overflow(nanos, std::int64_t{nanos_ - earlier.nanos_}, &nanos)) {
    return std::chrono::nanoseconds(seconds < 0 ? Limits::min() : Limits::max());
  }
  return std::chrono::nanoseconds(nanos);
}

std::string Time::FormatRFC3339() const { return FormatWith(*this, false); }
std::string Time::FormatRFC3339Nano() const { return FormatWith(*this, true); }

void Time::AppendRFC3339Nano(std::string& out) const {
  char buf[64];
  out.append(buf, PutTime(buf, *this, true));
}

Result<Time> Time::ParseRFC3339(std::string_view text) {
  struct Element {
    std::size_t pos, width;
    std::string_view layout;
    char separator;  // expected after it, '\0' for none
  };
  static constexpr Element kElements[] = {
      {0, 4, "2006", '-'}, {5, 2, "01", '-'},  {8, 2, "02", 'T'},
      {11, 2, "15", ':'},  {14, 2, "04", ':'}, {17, 2, "05", '\0'},
  };
  int values[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const Element& e = kElements[i];
    values[i] = Digits(text, e.pos, e.width);
    if (values[i] < 0) return ParseError(text, text.substr(std::min(e.pos, text.size())), e.layout);
    if (e.separator != '\0') {
      const std::size_t sep = e.pos + e.width;
      const char want = e.separator;
      if (sep >= text.size() || (text[sep] != want && !(want == 'T' && text[sep] == 't'))) {
        return ParseError(text, text.substr(std::min(sep, text.size())), std::string_view(&e.separator, 1));
      }
    }
  }
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    std::size_t end = pos + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::size_t n = end - pos - 1;
    if (n == 0 || n > 9) return ParseError(text, text.substr(pos), "Z07:00");
    std::int64_t frac = 0;
    for (std::size_t i = pos + 1; i < end; ++i) frac = frac * 10 + (text[i] - '0');
    for (std::size_t i = n; i < 9; ++i) frac *= 10;
    nanos = static_cast<std::int32_t>(frac);
    pos = end;
  }
  std::int32_t offset = 0;
  const std::string_view zone = text.substr(std::min(pos, text.size()));
  if (zone == "Z" || zone == "z") {
    offset = 0;
  } else {
    const int hh = Digits(zone, 1, 2), mm = Digits(zone, 4, 2);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || hh < 0 || mm < 0) {
      return ParseError(text, zone, "Z07:00");
    }
    if (hh > 23 || mm > 59) return RangeError(text, "time zone offset");
    offset = (hh * 3600 + mm * 60) * (zone[0] == '-' ? -1 : 1);
  }
  const auto ymd = date::year{values[0]} / date::month{static_cast<unsigned>(values[1])} /
                   date::day{static_cast<unsigned>(values[2])};
  if (values[1] < 1 || values[1] > 12) return RangeError(text, "month");
  if (!ymd.ok()) return RangeError(text, "day");
  if (values[3] > 23) return RangeError(text, "hour");
  if (values[4] > 59) return RangeError(text, "minute");
  if (values[5] > 59) return RangeError(text, "second");
  const std::int64_t days = date::sys_days{ymd}.time_since_epoch().count();
  const std::int64_t local = days * 86400 + values[3] * 3600 + values[4] * 60 + values[5];
  return FromUnix(local - offset, nanos, offset);
}

}  // namespace velquarin::core
