#pragma once
// One named profile of the configuration file.

#include <map>
#include <memory>
#include <string>

#include <yaml-cpp/yaml.h>

namespace velquarin::appconfig {

struct Profile {
  std::string Account;
  std::string BaseUrl;                     // empty: the default control plane
  std::string DataPlaneBaseUrl;            // empty: asked from the control plane
  bool AllowInsecure = false;              // kept, acted on by nothing
  std::map<std::string, YAML::Node> Info;  // free-form, kept as read

  // The same account, URLs and flag with a new empty Info.
  [[nodiscard]] std::shared_ptr<Profile> Clone() const;
};

// A profile name may map to no profile at all ("dev:" with no content).
using ProfilePtr = std::shared_ptr<Profile>;

}  // namespace velquarin::appconfig
