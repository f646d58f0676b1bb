/*
 * Maps each variable through the given lookup; an unset variable becomes an empty string, except
 * Features, which is left as nullopt.
 */
#include "appconfig/environment.hpp"

#include "features/features.hpp"

namespace velquarin::appconfig {

Environment EnvironmentFrom(const core::EnvironmentLookup& lookup) {
  return Environment{
      .Home = lookup("HOME").value_or(""),
      .ApiVersion = lookup(std::string(kApiVersionVariable)).value_or(""),
      .Features = lookup(std::string(features::kFeaturesVariable)),
      .Http = http::CurlSettingsFrom(lookup),
      .Path = lookup("PATH").value_or(""),
  };
}

}  // namespace velquarin::appconfig
