/*
 * Reads and writes the configuration and auth files as YAML through the shared codec. Concurrent
 * runs keep each other's configuration changes because each one locks the file, reads it again,
 * applies its change and then replaces the file atomically.
 */
#include "appconfig/yaml_io.hpp"

#include "core/codec/codec.hpp"
#include "core/gotext.hpp"
#include "core/utf8.hpp"
#include "util/fs/atomic.hpp"

namespace velquarin::appconfig {

core::Status DecodeConfigYaml(std::string_view bytes, Config& config) { return codec::DecodeYamlInto(bytes, config); }

core::Result<std::string> EncodeConfigYaml(const Config& config) { return codec::EncodeYaml(config); }

core::Status WriteConfigFile(const Config& config, util::fs::FileSystem& fs) {
  if (auto checked = CheckProfileNames(config.Profiles, "it cannot be stored in the configuration file"); !checked) {
    return checked;
  }
  auto encoded = EncodeConfigYaml(config);
  if (!encoded) return std::unexpected(encoded.error());
  return util::fs::WriteFileAtomic(fs, config.FilePath, *encoded, util::fs::PermOr(fs, config.FilePath, 0600));
}

core::Status UpdateConfigFile(Config& config, util::fs::FileSystem& fs,
                              const std::function<core::Status(Config&)>& change) {
  auto lock = util::fs::LockFile(fs, config.FilePath, config.Err);
  if (!lock) return std::unexpected(lock.error());
  // A false lock value means no re-read, and the change is applied to the in-memory configuration
  // as it stands.
  if (*lock) {
    auto bytes = fs.ReadFile(config.FilePath);
    if (!bytes) return std::unexpected(bytes.error());
    // Decoding into a fresh Config means keys dropped from the file do not survive from the old
    // copy. Fields outside the file, such as FilePath, Err and Flags, are kept.
    Config now;
    if (auto decoded = DecodeConfigYaml(*bytes, now); !decoded) return decoded;
    config.Version = std::move(now.Version);
    config.ProfileName = std::move(now.ProfileName);
    config.Profiles = std::move(now.Profiles);
  }
  if (auto changed = change(config); !changed) return changed;
  return WriteConfigFile(config, fs);
}

core::Status DecodeAuthYaml(std::string_view bytes, Auth& auth) { return codec::DecodeYamlDocument(bytes, auth); }

core::Status DecodeAuthV0Yaml(std::string_view bytes, AuthV0& auth) { return codec::DecodeYamlDocument(bytes, auth); }

core::Result<std::string> EncodeAuthYaml(const Auth& auth) { return codec::EncodeYaml(auth); }

core::Status CheckProfileName(std::string_view name, std::string_view consequence) {
  // A name is valid exactly when repairing it to valid UTF-8 leaves it unchanged.
  if (core::ToValidUtf8(name) == name) return core::Ok();
  return core::Failf("profile name {} is not valid UTF-8: {}", core::Quote(name), consequence);
}

}  // namespace velquarin::appconfig
