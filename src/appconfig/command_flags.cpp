#include "appconfig/command_flags.hpp"

namespace velquarin::appconfig {

ConfigOption WithFlags(const command::cli::FlagSet& flags) {
  return [&flags](Config& config) {
    config.Flags.clear();
    flags.Visit([&](const command::cli::Flag& flag) { config.Flags[flag.Name] = flag.Value->String(); });
    config.Args = flags.Args();
    return core::Ok();
  };
}

}  // namespace velquarin::appconfig
