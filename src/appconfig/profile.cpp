/*
 * Copies a profile's settings into a new shared profile, leaving its free-form info behind.
 */
#include "appconfig/profile.hpp"

namespace velquarin::appconfig {

std::shared_ptr<Profile> Profile::Clone() const {
  return std::make_shared<Profile>(Profile{Account, BaseUrl, DataPlaneBaseUrl, AllowInsecure, {}});
}

}  // namespace velquarin::appconfig
