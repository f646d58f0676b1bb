// g++ instruments code with -fsanitize-coverage=trace-pc, which today's
// libFuzzer no longer reads; it reads 8-bit counters instead. This maps each
// instrumented call site's address to a counter, so that the fuzzing engine
// sees which code an input reached. Only linked into `make fuzz` builds,
// against a libFuzzer whose own trace-pc hook is made weak.

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 18;
std::uint8_t counters[kCounters];

}  // namespace

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

__attribute__((constructor, no_sanitize_coverage)) static void RegisterCounters() {
  __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

extern "C" __attribute__((no_sanitize_coverage, no_sanitize_address)) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t& counter = counters[(pc ^ (pc >> 18)) & (kCounters - 1)];
  if (counter != 0xFF) ++counter;
}

// g++ also reports comparisons of floating-point values, which libFuzzer has
// no use for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
