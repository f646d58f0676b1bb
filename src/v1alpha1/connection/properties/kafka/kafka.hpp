#pragma once
// Kafka connections: certificates given inline or as "@file" must be PEM
// certificates and are sent as their text; the security protocol is one of
// two names in any letter case; TLS needs a broker certificate, given now or
// already stored.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "util/certificate/certificate.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha1/connection/properties/handler.hpp"

namespace velquarin::v1alpha1::connection::properties::kafka {

using PropertyName = std::string_view;
inline constexpr PropertyName PropertyBrokerCertificate = "tls.broker.certificate";
inline constexpr PropertyName PropertySignedClientCertificate = "tls.broker.signed_client_certificate";
inline constexpr PropertyName PropertySecurityProtocol = "security.protocol";

using SecurityProtocol = std::string;
inline constexpr std::string_view SecurityProtocolPlaintext = "PLAINTEXT";
inline constexpr std::string_view SecurityProtocolTLS = "TLS";

inline const core::Error ErrInvalidProtocol =
    core::Error::Sentinel("invalid protocol: expected one of (PLAINTEXT,TLS)");
inline const core::Error ErrInvalidCert =
    core::Error::Sentinel("invalid certificate: expected X.509 cert in PEM format");
inline const core::Error ErrCertRequired =
    core::Error::Sentinel("property tls.broker.certificate is required when using TLS");

using util::certificate::ResolveFileMagic;
using util::certificate::ValidateX509PemCert;

// No text and the empty text give the empty protocol; otherwise the text in
// upper case must be PLAINTEXT or TLS.
core::Result<SecurityProtocol> InternSecurityProtocol(const std::optional<std::string>& value);

class PropertiesHandler final : public Handler {
 public:
  explicit PropertiesHandler(util::fs::FileSystemPtr fs) : fs(std::move(fs)) {}

  core::Result<Properties> HandleCreate(Properties props) override;
  core::Result<Properties> HandleUpdate(const service::v1alpha1::connection::Connection& stored,
                                        Properties props) override;

 private:
  core::Result<Properties> Handle(const service::v1alpha1::connection::Connection* stored, Properties props);
  core::Status ResolveCertificate(Properties& props, PropertyName name);

  util::fs::FileSystemPtr fs;
};

std::shared_ptr<PropertiesHandler> NewPropertiesHandler(util::fs::FileSystemPtr fs);

}  // namespace velquarin::v1alpha1::connection::properties::kafka
