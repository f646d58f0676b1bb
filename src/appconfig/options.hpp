#pragma once
// The configuration options: reading the configuration file, binding flags
// into the configuration, and the standard list a resource command uses.
// Precedence: built-in defaults, the file, --profile, then --account,
// --base-url and --data-plane-base-url on the session profile only.

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/flag.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

// The file system and the environment the run reaches the outside through
// (the home directory, libcurl transports with the environment's proxies and
// certificates), then the configuration file: --conf-file when given (and no
// other place), else "config" in the working directory, else
// .velquarin/config in the home directory.
ConfigOption WithConfFileSupport(util::fs::FileSystemPtr fs, const Environment& env);
// Reads and decodes the file; FilePath is set only when that succeeded.
ConfigOption WithYamlFile(util::fs::FileSystemPtr fs, std::string path);
// The running command's error writer, for the client factories.
ConfigOption WithErrWriter(std::ostream& err);
// Reads the stream to its end and decodes it; the stream must outlive the build.
ConfigOption WithYamlReader(std::istream& reader);

// For each flag given on the command line, calls its binder with its value.
ConfigOption BindFlags(std::map<std::string, FlagBinderFunc> binders);
// "active-profile" sets ProfileName.
FlagBinderFunc ToConf(std::string field);
// "account", "base-url", "data-plane-base-url" or "allow-insecure" of the session profile.
FlagBinderFunc ToSessionProfile(std::string field);
// --data-plane-base-url onto the session profile.
ConfigOption DataPlaneBaseUrlConfigOption();

std::vector<ConfigOption> StandardConfigOptions(util::fs::FileSystemPtr fs, const Environment& env,
                                                const cli::FlagSet& flags);

using ConfigFactory = std::function<core::Result<ConfigPtr>(util::fs::FileSystemPtr fs, const cli::FlagSet& flags,
                                                            const std::vector<ConfigOption>& extra)>;

// The factory of the standard options in env followed by the extra ones.
ConfigFactory StandardConfigFactory(Environment env);

}  // namespace velquarin::appconfig
