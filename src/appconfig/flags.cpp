/*
 * Builds the flags through which a run overrides its configuration, either as a set or added
 * straight onto a command.
 */
#include "appconfig/flags.hpp"

namespace velquarin::appconfig {

cli::FlagPtr NewFlagConfFile() {
  // The flag is made in a throwaway set and its only flag is taken out, so another set can add it.
  cli::FlagSet holder;
  holder.String("conf-file", "", "", "specify (or override) the conf file location");
  return holder.Flags().front();
}

cli::FlagSet OverrideFlagSet() {
  cli::FlagSet set("override");
  set.AddFlag(NewFlagConfFile());
  set.String("account", "", "", "override the account");
  set.String("base-url", "", "", "override the control plane base URL");
  set.String("profile", "p", "", "override active profile");
  return set;
}

std::string& AddDataPlaneBaseUrlFlag(cli::Command& command) {
  return command.Flags().String("data-plane-base-url", "", "", "override the data plane base URL");
}

}  // namespace velquarin::appconfig
