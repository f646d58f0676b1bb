#pragma once
// The YAML form of the configuration file and the auth file: their records
// declare their keys (config.hpp, profile.hpp, auth.hpp) and the shared codec
// reads and writes them. Decoding ignores keys the records lack; a value of
// the wrong type is an error naming its line, the value and the type wanted.

#include <functional>
#include <string>
#include <string_view>

#include "appconfig/auth.hpp"
#include "appconfig/config.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

// Decodes the first document over the configuration's current values; an
// empty document changes nothing.
core::Status DecodeConfigYaml(std::string_view bytes, Config& config);
// version, active-profile and profiles; each profile's account always, its
// other keys only when not empty or false.
core::Result<std::string> EncodeConfigYaml(const Config& config);
// Replaces the file the configuration was read from with its encoding,
// keeping the file's mode (0600 for a new file). Comments are not kept. A
// profile name the file cannot carry is refused before the file is touched.
core::Status WriteConfigFile(const Config& config, util::fs::FileSystem& fs);
// Changes the file the configuration was read from under the file's lock (a
// lock file beside it): the file's content (version, active profile,
// profiles) is read again into the configuration, `change` applies, and the
// file is replaced, so that what another run wrote meanwhile is neither lost
// nor overwritten with an older copy. A file written in place (a pipe) is not
// read again. An error of `change` leaves the file as it is. A wait for the
// lock is told on the configuration's error writer.
core::Status UpdateConfigFile(Config& config, util::fs::FileSystem& fs,
                              const std::function<core::Status(Config&)>& change);

// The first document into the record; no document at all is an error.
core::Status DecodeAuthYaml(std::string_view bytes, Auth& auth);
core::Status DecodeAuthV0Yaml(std::string_view bytes, AuthV0& auth);
// version (when not empty) and tokens, in block style with four-space indentation.
core::Result<std::string> EncodeAuthYaml(const Auth& auth);

// YAML carries only UTF-8: a profile name with other bytes would be written
// as a replaced name, and two such names as one key twice, which no later run
// can read. Such a name is refused, the error ending in `consequence`.
core::Status CheckProfileName(std::string_view name, std::string_view consequence);

template <class Named>
core::Status CheckProfileNames(const Named& named, std::string_view consequence) {
  for (const auto& entry : named) {
    if (auto checked = CheckProfileName(entry.first, consequence); !checked) return checked;
  }
  return core::Ok();
}

}  // namespace velquarin::appconfig
