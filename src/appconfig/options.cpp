/*
 * Builds configuration options, each a function that changes a Config and returns a status;
 * StandardConfigFactory runs the standard list and then any extras through NewConfig. The order of
 * the standard list matters: the flags are recorded first, then the configuration file fills the
 * configuration, then --profile picks the profile, and only after that do --account and --base-url
 * write onto the session profile, so flags win over the file. Binders look each flag up in
 * config.Flags by name and skip the ones not given.
 */
#include "appconfig/options.hpp"

#include "appconfig/flags.hpp"
#include "appconfig/home.hpp"
#include "appconfig/yaml_io.hpp"

namespace velquarin::appconfig {

ConfigOption WithConfFileSupport(util::fs::FileSystemPtr fs, const Environment& env) {
  // Copies of the file system, home and HTTP settings are captured, so the option outlives env.
  return [fs, home = env.Home, settings = env.Http](Config& config) -> core::Status {
    config.Fs = fs;
    config.Home = home;
    config.NewTransport = [settings] { return http::NewCurlTransport(settings); };
    // An explicit --conf-file is read even when it is missing; the failure comes from reading it,
    // with no fallback to the other places.
    if (auto given = config.Flags.find("conf-file"); given != config.Flags.end()) {
      return WithYamlFile(fs, given->second)(config);
    }
    auto inHome = HomeFilePath(config.Home, "config");
    if (!inHome) return std::unexpected(inHome.error());
    // The working directory's "config" is tried before the home one, so when both exist the local
    // file wins.
    auto found = FirstRegularFile(*fs, {"config", *inHome});
    if (!found) return core::Fail(ErrNoConfigFile);
    return WithYamlFile(fs, *found)(config);
  };
}

ConfigOption WithErrWriter(std::ostream& err) {
  return [&err](Config& config) {
    config.Err = &err;
    return core::Ok();
  };
}

ConfigOption WithYamlFile(util::fs::FileSystemPtr fs, std::string path) {
  return [fs, path = std::move(path)](Config& config) -> core::Status {
    auto bytes = fs->ReadFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto decoded = DecodeConfigYaml(*bytes, config); !decoded) return decoded;
    config.FilePath = path;
    return core::Ok();
  };
}

ConfigOption WithYamlReader(std::istream& reader) {
  return [&reader](Config& config) -> core::Status {
    auto bytes = util::fs::ReadAll(reader);
    if (!bytes) return std::unexpected(bytes.error());
    return DecodeConfigYaml(*bytes, config);
  };
}

ConfigOption BindFlags(std::map<std::string, FlagBinderFunc> binders) {
  return [binders = std::move(binders)](Config& config) -> core::Status {
    for (const auto& [flag, bind] : binders) {
      auto given = config.Flags.find(flag);
      if (given == config.Flags.end()) continue;
      // The first binder that fails stops the rest; binders run in the map's key order, not in the
      // order they were listed.
      if (auto bound = bind(config, given->second); !bound) return bound;
    }
    return core::Ok();
  };
}

FlagBinderFunc ToConf(std::string field) {
  return [field = std::move(field)](Config& config, const std::string& value) -> core::Status {
    // Any other field name fails only when its flag is actually given, because the check runs
    // inside the binder.
    if (field != "active-profile") return core::Fail(FieldNotSupportedError{field}.AsError());
    config.ProfileName = value;
    return core::Ok();
  };
}

FlagBinderFunc ToSessionProfile(std::string field) {
  using Setter = void (*)(Profile&, const std::string&);
  // Built once for all binders; allow-insecure becomes true only for the exact text "true", so
  // "yes" or "1" set it false.
  static const std::map<std::string, Setter, std::less<>> setters = {
      {"account", [](Profile& p, const std::string& v) { p.Account = v; }},
      {"base-url", [](Profile& p, const std::string& v) { p.BaseUrl = v; }},
      {"data-plane-base-url", [](Profile& p, const std::string& v) { p.DataPlaneBaseUrl = v; }},
      {"allow-insecure", [](Profile& p, const std::string& v) { p.AllowInsecure = v == "true"; }},
  };
  return [field = std::move(field)](Config& config, const std::string& value) -> core::Status {
    auto setter = setters.find(field);
    if (setter == setters.end()) return core::Fail(FieldNotSupportedError{field}.AsError());
    // The profile is looked up when the flag is bound, so in the standard list this follows
    // --profile's binding.
    auto profile = config.GetSessionProfile();
    if (!profile) return std::unexpected(profile.error());
    setter->second(**profile, value);
    return core::Ok();
  };
}

ConfigOption DataPlaneBaseUrlConfigOption() {
  return BindFlags({{"data-plane-base-url", ToSessionProfile("data-plane-base-url")}});
}

std::vector<ConfigOption> StandardConfigOptions(util::fs::FileSystemPtr fs, const Environment& env,
                                                const cli::FlagSet& flags) {
  return {
      WithFlags(flags),
      WithConfFileSupport(std::move(fs), env),
      BindFlags({{"profile", ToConf("active-profile")}}),
      BindFlags({{"account", ToSessionProfile("account")}, {"base-url", ToSessionProfile("base-url")}}),
  };
}

ConfigFactory StandardConfigFactory(Environment env) {
  return [env = std::move(env)](util::fs::FileSystemPtr fs, const cli::FlagSet& flags,
                                const std::vector<ConfigOption>& extra) {
    auto options = StandardConfigOptions(std::move(fs), env, flags);
    // Extras run after the standard options, so they see everything those set and may override it.
    options.insert(options.end(), extra.begin(), extra.end());
    return NewConfig(options);
  };
}

}  // namespace velquarin::appconfig
