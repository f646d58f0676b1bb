/*
 * Checks the certificate properties of a property map before it is sent. HandleCreate lifts each
 * plain value into an optional so that creates and updates share handle. It then unwraps the
 * result again, while HandleUpdate passes its map straight through. handle looks at the two
 * certificate names only, through the handler's file system.
 */
#include "v1alpha2/connection/properties/properties.hpp"

namespace velquarin::v1alpha2::connection::properties {

using UpdateMap = std::map<std::string, std::optional<std::string>>;

PropertiesHandler NewPropertiesHandler(util::fs::FileSystemPtr fs) { return PropertiesHandler(std::move(fs)); }

core::Result<std::map<std::string, std::string>> PropertiesHandler::HandleCreate(
    const std::map<std::string, std::string>& props) const {
  UpdateMap present;
  for (const auto& [name, value] : props) present.emplace(name, value);
  auto handled = handle(std::move(present));
  if (!handled) return core::Fail(handled.error());
  std::map<std::string, std::string> result;
  // Every entry came from props with a value, and handle returns the map it was given, so each
  // optional here holds a value.
  for (auto& [name, value] : *handled) result.emplace(name, std::move(*value));
  return result;
}

core::Result<UpdateMap> PropertiesHandler::HandleUpdate(const UpdateMap& props) const { return handle(props); }

core::Result<UpdateMap> PropertiesHandler::handle(UpdateMap props) const {
  // A certificate property that is absent from the map is skipped.
  for (const PropertyName name : CertificateProperties) {
    const auto entry = props.find(std::string(name));
    if (entry == props.end()) continue;
    // The optional value goes to ResolveCertificateValue as it is, and a failure returns that
    // call's error unchanged.
    if (auto resolved = util::certificate::ResolveCertificateValue(*fs_, entry->second, ErrInvalidCert); !resolved) {
      return core::Fail(resolved.error());
    }
  }
  return props;
}

}  // namespace velquarin::v1alpha2::connection::properties
