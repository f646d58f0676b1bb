/*
 * Resolves which profile a run uses and keeps one session copy of it for each name.
 */
#include "appconfig/config.hpp"

namespace velquarin::appconfig {

const std::string& Config::GetSessionProfileName() const {
  return SessionProfileName.empty() ? ProfileName : SessionProfileName;
}

core::Result<ProfilePtr> Config::GetProfile() const {
  const std::string& name = GetSessionProfileName();
  if (name.empty()) return core::Fail(ErrNoActiveProfile);
  auto found = Profiles.find(name);
  return found != Profiles.end() ? found->second : nullptr;
}

core::Result<ProfilePtr> Config::GetSessionProfile() {
  const std::string& name = GetSessionProfileName();
  // A name seen before returns the same copy, even if the file's profile has changed since.
  if (auto made = SessionProfiles.find(name); made != SessionProfiles.end()) return made->second;
  auto profile = GetProfile();
  if (!profile) return profile;
  // A name the file lacks gets a new empty profile, so overrides still have an object to act on.
  ProfilePtr session = *profile ? (*profile)->Clone() : std::make_shared<Profile>();
  SessionProfiles.emplace(name, session);
  return session;
}

core::Result<ConfigPtr> NewConfig(const std::vector<ConfigOption>& options) {
  auto config = std::make_shared<Config>();
  for (const ConfigOption& option : options) {
    if (auto applied = option(*config); !applied) return std::unexpected(applied.error());
  }
  return config;
}

}  // namespace velquarin::appconfig
