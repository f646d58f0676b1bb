#pragma once
// An instant with the zone offset it was read or made with, so that output keeps
// the zone a time carries. The zero value is 0001-01-01T00:00:00Z.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::core {

class Time {
 public:
  // Seconds from 1970-01-01 to 0001-01-01, both UTC.
  static constexpr std::int64_t kZeroUnix = -62135596800;

  constexpr Time() = default;
  static Time FromUnix(std::int64_t seconds, std::int32_t nanos = 0, std::int32_t offset_seconds = 0);
  // The current system time, in UTC.
  static Time Now();

  [[nodiscard]] bool IsZero() const { return unix_ == kZeroUnix && nanos_ == 0; }
  [[nodiscard]] std::int64_t Unix() const { return unix_; }
  [[nodiscard]] std::int32_t Nanos() const { return nanos_; }
  [[nodiscard]] std::int32_t Offset() const { return offset_; }

  [[nodiscard]] Time Add(std::chrono::nanoseconds d) const;
  [[nodiscard]] Time In(std::int32_t offset_seconds) const;
  // The same instant in the machine's local zone (TZ) at that instant.
  [[nodiscard]] Time Local() const;
  // Saturates at the limits of a 64-bit nanosecond count.
  [[nodiscard]] std::chrono::nanoseconds Sub(const Time& earlier) const;

  // Same instant, whatever the zones.
  [[nodiscard]] bool Equal(const Time& o) const { return unix_ == o.unix_ && nanos_ == o.nanos_; }
  [[nodiscard]] bool Before(const Time& o) const { return unix_ < o.unix_ || (unix_ == o.unix_ && nanos_ < o.nanos_); }
  [[nodiscard]] bool After(const Time& o) const { return o.Before(*this); }
  // Same instant and same zone offset.
  bool operator==(const Time&) const = default;

  // RFC 3339 with whole seconds: 2006-01-02T15:04:05Z07:00.
  [[nodiscard]] std::string FormatRFC3339() const;
  // RFC 3339 with up to nine fractional digits, trailing zeros dropped.
  [[nodiscard]] std::string FormatRFC3339Nano() const;
  // FormatRFC3339Nano's text, appended to `out`.
  void AppendRFC3339Nano(std::string& out) const;
  // The most characters FormatRFC3339Nano writes.
  static constexpr std::size_t kMaxRFC3339Size = 64;
  // Writes FormatRFC3339Nano's text at `at`, which has room for
  // kMaxRFC3339Size characters; returns its end.
  char* PutRFC3339Nano(char* at) const;

  // RFC 3339 date and time, optional fraction of any number of digits (read to
  // the nanosecond, the rest dropped), "Z" or an offset.
  static Result<Time> ParseRFC3339(std::string_view text);

 private:
  std::int64_t unix_ = kZeroUnix;
  std::int32_t nanos_ = 0;
  std::int32_t offset_ = 0;
};

}  // namespace velquarin::core
