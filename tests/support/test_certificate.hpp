#pragma once
// A freshly made self-signed certificate in the forms the certificate tests
// need: PEM, DER, and the PEM of its private key.

#include <string>

namespace velquarin::testing {

struct TestCertificate {
  std::string pem;      // "-----BEGIN CERTIFICATE-----" ...
  std::string der;      // the same certificate, binary
  std::string key_pem;  // "-----BEGIN PRIVATE KEY-----" ...
};

// Made once per process (an EC key, so that it is quick).
const TestCertificate& SelfSignedCertificate();

}  // namespace velquarin::testing
