/*
 * Checks and rewrites a Kafka connection's properties before they are sent, for create (no stored
 * connection) and update (the stored one) alike through Handle. Handle first resolves the broker
 * and signed client certificates present in the map through the file system. It then upper-cases
 * and checks a given security protocol and writes it back. Last, when the effective protocol is
 * exactly TLS, it demands a non-empty effective broker certificate, where Effective looks a name
 * up in the given map before the stored properties.
 */
#include "v1alpha1/connection/properties/kafka/kafka.hpp"

#include <algorithm>

namespace velquarin::v1alpha1::connection::properties::kafka {
namespace {

using service::v1alpha1::connection::Connection;

// The entry given now, else the stored text, else none.
std::optional<std::string> Effective(const Properties& props, const Connection* stored, PropertyName name) {
  // A given entry wins even when it is a removal, so removing a stored certificate makes it count
  // as absent.
  if (const auto given = props.find(std::string(name)); given != props.end()) return given->second;
  if (stored != nullptr) {
    if (const auto kept = stored->Properties.find(std::string(name)); kept != stored->Properties.end()) {
      return kept->second;
    }
  }
  return std::nullopt;
}

}  // namespace

core::Result<SecurityProtocol> InternSecurityProtocol(const std::optional<std::string>& value) {
  if (!value) return SecurityProtocol();
  SecurityProtocol upper = *value;
  // ASCII letters only: "tls" and "Tls" both become "TLS", and every other byte is kept.
  std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  if (upper.empty() || upper == SecurityProtocolPlaintext || upper == SecurityProtocolTLS) return upper;
  return core::Fail(ErrInvalidProtocol);
}

core::Result<Properties> PropertiesHandler::HandleCreate(Properties props) { return Handle(nullptr, std::move(props)); }

core::Result<Properties> PropertiesHandler::HandleUpdate(const Connection& stored, Properties props) {
  return Handle(&stored, std::move(props));
}

core::Status PropertiesHandler::ResolveCertificate(Properties& props, PropertyName name) {
  const auto entry = props.find(std::string(name));
  // An absent name is left alone, so an update that does not mention a certificate does not
  // re-read the stored one.
  if (entry == props.end()) return core::Ok();
  return util::certificate::ResolveCertificateValue(*fs, entry->second, ErrInvalidCert);
}

core::Result<Properties> PropertiesHandler::Handle(const Connection* stored, Properties props) {
  for (const PropertyName name : {PropertyBrokerCertificate, PropertySignedClientCertificate}) {
    if (auto resolved = ResolveCertificate(props, name); !resolved) return core::Fail(resolved.error());
  }
  if (const auto protocol = props.find(std::string(PropertySecurityProtocol)); protocol != props.end()) {
    // A requested removal becomes the empty protocol, which is sent as such.
    auto interned = InternSecurityProtocol(protocol->second);
    if (!interned) return core::Fail(interned.error());
    protocol->second = std::move(*interned);
  }
  // A stored protocol counts as stored, letter case included.
  if (Effective(props, stored, PropertySecurityProtocol) == std::string(SecurityProtocolTLS)) {
    const auto cert = Effective(props, stored, PropertyBrokerCertificate);
    if (!cert || cert->empty()) return core::Fail(ErrCertRequired);
  }
  return props;
}

std::shared_ptr<PropertiesHandler> NewPropertiesHandler(util::fs::FileSystemPtr fs) {
  return std::make_shared<PropertiesHandler>(std::move(fs));
}

}  // namespace velquarin::v1alpha1::connection::properties::kafka
