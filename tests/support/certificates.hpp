#pragma once
// Certificates made for one test run: a certificate authority with the server
// certificates it signs, and one self-signed certificate in the forms the
// certificate flags read. Nothing is read from or trusted on the machine.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace velquarin::testing {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

struct ServerIdentity {
  CertificatePtr certificate;
  KeyPtr key;
};

class TestCa {
 public:
  static core::Result<TestCa> Make(const std::string& common_name);

  // The CA certificate in PEM form, what a client is told to trust.
  [[nodiscard]] std::string CertificatePem() const;
  // A server certificate for the DNS names (wildcards allowed), valid for a day.
  [[nodiscard]] core::Result<ServerIdentity> Issue(const std::vector<std::string>& dns_names) const;

 private:
  TestCa() = default;
  CertificatePtr certificate_;
  KeyPtr key_;
};

// A self-signed certificate with its key, in the forms the certificate tests need.
struct TestCertificate {
  std::string pem;      // "-----BEGIN CERTIFICATE-----" ...
  std::string der;      // the same certificate, binary
  std::string key_pem;  // "-----BEGIN PRIVATE KEY-----" ...
};

// Made once per process.
const TestCertificate& SelfSignedCertificate();

}  // namespace velquarin::testing
