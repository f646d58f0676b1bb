#pragma once
// Connection properties of the current API that the program resolves before
// sending: the TLS certificates, given inline or as "@file", must hold a PEM
// certificate. Every other property is sent as given.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "util/certificate/certificate.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::connection::properties {

using PropertyName = std::string_view;

inline constexpr PropertyName PropertyBrokerCertificate = "tls.broker.certificate";
inline constexpr PropertyName PropertyClientCertificate = "tls.client.certificate";
// Handled in this order; the first failure ends the handling.
inline constexpr std::array<PropertyName, 2> CertificateProperties = {PropertyBrokerCertificate,
                                                                      PropertyClientCertificate};

inline const core::Error ErrInvalidCert =
    core::Error::Sentinel("invalid certificate: expected X.509 cert in PEM format");

using util::certificate::ResolveFileMagic;
using util::certificate::ValidateX509PemCert;

class PropertiesHandler {
 public:
  explicit PropertiesHandler(util::fs::FileSystemPtr fs) : fs_(std::move(fs)) {}

  // A copy of props with the certificate values resolved; props is unchanged.
  core::Result<std::map<std::string, std::string>> HandleCreate(const std::map<std::string, std::string>& props) const;
  // As HandleCreate; an entry marked for deletion stays marked and no file is read for it.
  core::Result<std::map<std::string, std::optional<std::string>>> HandleUpdate(
      const std::map<std::string, std::optional<std::string>>& props) const;

 private:
  core::Result<std::map<std::string, std::optional<std::string>>> handle(
      std::map<std::string, std::optional<std::string>> props) const;

  util::fs::FileSystemPtr fs_;
};

PropertiesHandler NewPropertiesHandler(util::fs::FileSystemPtr fs);

}  // namespace velquarin::v1alpha2::connection::properties
