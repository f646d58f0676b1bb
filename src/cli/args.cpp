/*
 * Builds the checks that a command runs on its positional arguments before its action.
 */
#include "cli/args.hpp"

#include <fmt/format.h>

namespace velquarin::cli {

PositionalArgs ArbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) { return core::Ok(); };
}

PositionalArgs ExactArgs(std::size_t n) {
  // n is captured by value, so the check stays usable after this call returns.
  return [n](const Command&, const std::vector<std::string>& args) -> core::Status {
    if (args.size() != n) return core::Failf("accepts {} arg(s), received {}", n, args.size());
    return core::Ok();
  };
}

}  // namespace velquarin::cli
