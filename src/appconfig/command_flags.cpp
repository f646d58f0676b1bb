/*
 * Copies the parsed command line's given flags and positional arguments into a configuration.
 */
#include "appconfig/command_flags.hpp"

namespace velquarin::appconfig {

ConfigOption WithFlags(const cli::FlagSet& flags) {
  return [&flags](Config& config) {
    config.Flags.clear();
    flags.Visit([&](const cli::Flag& flag) { config.Flags[flag.Name] = flag.Value->String(); });
    config.Args = flags.Args();
    return core::Ok();
  };
}

}  // namespace velquarin::appconfig
