#include "cli/args.hpp"

#include <fmt/format.h>

#include "cli/command.hpp"
#include "cli/parse_errors.hpp"

namespace velquarin::cli {

PositionalArgs ArbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) { return core::Ok(); };
}

PositionalArgs NoArgs() {
  return [](const Command& command, const std::vector<std::string>& args) -> core::Status {
    if (!args.empty()) return std::unexpected(UnknownCommand(args.front(), command.CommandPath()));
    return core::Ok();
  };
}

PositionalArgs ExactArgs(std::size_t n) {
  return [n](const Command&, const std::vector<std::string>& args) -> core::Status {
    if (args.size() != n) return core::Failf("accepts {} arg(s), received {}", n, args.size());
    return core::Ok();
  };
}

PositionalArgs MinimumNArgs(std::size_t n) {
  return [n](const Command&, const std::vector<std::string>& args) -> core::Status {
    if (args.size() < n) return core::Failf("requires at least {} arg(s), only received {}", n, args.size());
    return core::Ok();
  };
}

PositionalArgs MaximumNArgs(std::size_t n) {
  return [n](const Command&, const std::vector<std::string>& args) -> core::Status {
    if (args.size() > n) return core::Failf("accepts at most {} arg(s), received {}", n, args.size());
    return core::Ok();
  };
}

PositionalArgs RangeArgs(std::size_t min, std::size_t max) {
  return [min, max](const Command&, const std::vector<std::string>& args) -> core::Status {
    if (args.size() < min || args.size() > max) {
      return core::Failf("accepts between {} and {} arg(s), received {}", min, max, args.size());
    }
    return core::Ok();
  };
}

}  // namespace velquarin::cli
