// Times as servers write them into records and error bodies. The input is a
// duration of eight bytes, then two texts separated by a NUL byte. No text
// crashes the reader; a time read and written out reads back as the same
// instant in the same zone, written the same way each time; adding a duration
// and taking the difference gives the duration back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/time.hpp"
#include "fuzz_support.hpp"

namespace velquarin::fuzz {
namespace {

using core::Time;

void WritesBackToItself(const Time& time) {
  const std::string written = time.FormatRFC3339Nano();
  Require(written.size() <= Time::kMaxRFC3339Size, "a written time fits its largest size");
  std::string appended = "x";
  time.AppendRFC3339Nano(appended);
  Require(appended.compare(1, std::string::npos, written) == 0, "appending writes what formatting writes");
  const auto back = Time::ParseRFC3339(written);
  Require(back.has_value() && *back == time, "a written time reads back as the same instant in the same zone");
  Require(back->FormatRFC3339Nano() == written, "a time read back is written the same");
  const auto seconds = Time::ParseRFC3339(time.FormatRFC3339());
  Require(seconds.has_value() && seconds->Unix() == time.Unix() && seconds->Nanos() == 0 &&
              seconds->Offset() == time.Offset(),
          "a time written in whole seconds reads back without its fraction");
}

}  // namespace
}  // namespace velquarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin;
  using namespace velquarin::fuzz;
  std::int64_t count = 0;
  if (size >= sizeof count) {
    std::memcpy(&count, data, sizeof count);
    data += sizeof count;
    size -= sizeof count;
  }
  const std::string_view text = Text(data, size);
  const std::size_t nul = text.find('\0');
  const auto first = core::Time::ParseRFC3339(text.substr(0, nul));
  const auto second = nul == std::string_view::npos ? first : core::Time::ParseRFC3339(text.substr(nul + 1));
  if (!first) return 0;
  WritesBackToItself(*first);
  const std::chrono::nanoseconds duration(count);
  Require(first->Add(duration).Sub(*first) == duration, "adding a duration and taking the difference gives it back");
  if (second) {
    WritesBackToItself(*second);
    const auto apart = second->Sub(*first);
    // The difference saturates only where it leaves a 64-bit nanosecond count.
    if (apart.count() != INT64_MIN && apart.count() != INT64_MAX) {
      Require(first->Add(apart).Equal(*second), "a time plus its difference to another is the other");
    }
  }
  return 0;
}
