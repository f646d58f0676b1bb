#pragma once
// One named profile of the configuration file.

#include <memory>
#include <string>

#include <yaml-cpp/yaml.h>

#include "core/codec/record.hpp"

namespace velquarin::appconfig {

struct Profile {
  std::string Account;
  std::string BaseUrl;           // empty: the default control plane
  std::string DataPlaneBaseUrl;  // empty: asked from the control plane
  bool AllowInsecure = false;    // kept, acted on by nothing
  codec::Map<YAML::Node> Info;   // free-form, kept as read

  // The same account, URLs and flag with a new empty Info.
  [[nodiscard]] std::shared_ptr<Profile> Clone() const;

  static constexpr auto Codec() {
    return codec::Record("appconfig.Profile", codec::Field("account", &Profile::Account),
                         codec::Field("base-url", &Profile::BaseUrl).OmitEmpty(),
                         codec::Field("data-plane-base-url", &Profile::DataPlaneBaseUrl).OmitEmpty(),
                         codec::Field("allow-insecure", &Profile::AllowInsecure).OmitEmpty(),
                         codec::Field("info", &Profile::Info).OmitEmpty());
  }
};

// A profile name may map to no profile at all ("dev:" with no content).
using ProfilePtr = std::shared_ptr<Profile>;

}  // namespace velquarin::appconfig
