#pragma once
// One run's configuration: the configuration file's content, the command
// line's flags and arguments, and the per-run session copies of profiles on
// which the override flags act without touching the file.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appconfig/profile.hpp"
#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "sdk/http/transport.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

inline const core::Error ErrNoActiveProfile = core::Error::Sentinel("no active profile");
inline const core::Error ErrNoConfigFile = core::Error::Sentinel("unable to find a configuration file");

struct FieldNotSupportedError {
  std::string Field;
  [[nodiscard]] std::string ErrorText() const { return "field " + Field + " is not supported"; }
  [[nodiscard]] core::Error AsError() const { return core::Error::Of(*this, ErrorText()); }
};

struct NoSuchProfileError {
  std::string Name;
  [[nodiscard]] std::string ErrorText() const { return "no such profile: " + Name; }
  [[nodiscard]] core::Error AsError() const { return core::Error::Of(*this, ErrorText()); }
};

inline constexpr const char* kDefaultConfigVersion = "1.0.0";

struct Config {
  // Stored in the file.
  std::string Version = kDefaultConfigVersion;
  std::string ProfileName;  // active-profile
  codec::Map<ProfilePtr> Profiles;
  // This run only.
  std::string SessionProfileName;  // wins over ProfileName when set
  std::map<std::string, ProfilePtr> SessionProfiles;
  std::string FilePath;
  std::vector<std::string> Args;
  std::map<std::string, std::string> Flags;  // long name -> value text, only flags given
  // What the client factories reach the outside through: the file system of
  // the configuration file (the auth file is read and written through it), the
  // home directory the auth file is looked for under, the running command's
  // error writer (deprecation warnings) and the maker of every transport they
  // build (none: libcurl with the default settings).
  util::fs::FileSystemPtr Fs;
  std::string Home;
  std::ostream* Err = nullptr;
  http::TransportFactory NewTransport;

  // SessionProfileName when set, else ProfileName.
  [[nodiscard]] const std::string& GetSessionProfileName() const;
  // The file's profile in effect; nullptr when the file has none of that name.
  [[nodiscard]] core::Result<ProfilePtr> GetProfile() const;
  // The run's copy of the profile in effect, made on first use and the same
  // object afterwards, so that changes made through it are seen by later readers.
  core::Result<ProfilePtr> GetSessionProfile();

  static constexpr auto Codec() {
    return codec::Record("appconfig.Config", codec::Field("version", &Config::Version),
                         codec::Field("active-profile", &Config::ProfileName),
                         codec::Field("profiles", &Config::Profiles));
  }
};

using ConfigPtr = std::shared_ptr<Config>;

// One step of building a configuration.
using ConfigOption = std::function<core::Status(Config&)>;
// Binds one flag's value text into a configuration.
using FlagBinderFunc = std::function<core::Status(Config&, const std::string&)>;

// Starts from the built-in defaults and applies the options in order; the
// first failure ends the build.
core::Result<ConfigPtr> NewConfig(const std::vector<ConfigOption>& options);

}  // namespace velquarin::appconfig
