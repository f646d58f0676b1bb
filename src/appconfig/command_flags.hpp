#pragma once
// The configuration's record of a parsed command line, read from the flag set
// of the command that runs.

#include "appconfig/config.hpp"
#include "cli/flag.hpp"

namespace velquarin::appconfig {

// Flags becomes, for every flag given on the command line (even to its
// default value), its long name and its value's text ("true" or "false" for
// a boolean); Args becomes the positional arguments left after parsing.
// Never fails. The set must outlive the build.
ConfigOption WithFlags(const cli::FlagSet& flags);

}  // namespace velquarin::appconfig
