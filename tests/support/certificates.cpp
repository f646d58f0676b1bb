#include "support/certificates.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace velquarin::testing {
namespace {

core::Error OpenSslError(const std::string& step) {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return core::Error(step + ": " + text);
}

// EC keys, so that making them is quick.
KeyPtr NewKey() { return KeyPtr(EVP_EC_gen("P-256")); }

// What a memory BIO holds; frees it.
std::string Drain(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

// A certificate for the subject's key, signed by the issuer's key; a
// self-signed one when issuer is null.
core::Result<CertificatePtr> Sign(const std::string& common_name, EVP_PKEY* subject_key, X509* issuer,
                                  EVP_PKEY* issuer_key, const std::vector<std::pair<int, std::string>>& extensions) {
  CertificatePtr cert(X509_new());
  unsigned char serial[16];
  if (!cert || RAND_bytes(serial, sizeof serial) != 1) return std::unexpected(OpenSslError("certificate"));
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool numbered = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(number);
  X509_NAME* name = X509_get_subject_name(cert.get());
  const bool built =
      numbered && X509_set_version(cert.get(), 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                 -1, -1, 0) == 1 &&
      X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name) == 1 &&
      X509_set_pubkey(cert.get(), subject_key) == 1;
  if (!built) return std::unexpected(OpenSslError("certificate fields"));
  for (const auto& [nid, value] : extensions) {
    if (!AddExtension(cert.get(), issuer != nullptr ? issuer : cert.get(), nid, value)) {
      return std::unexpected(OpenSslError("certificate extension " + value));
    }
  }
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) return std::unexpected(OpenSslError("signing"));
  return cert;
}

}  // namespace

core::Result<TestCa> TestCa::Make(const std::string& common_name) {
  TestCa ca;
  ca.key_ = NewKey();
  if (!ca.key_) return std::unexpected(OpenSslError("CA key"));
  auto cert = Sign(common_name, ca.key_.get(), nullptr, ca.key_.get(),
                   {{NID_basic_constraints, "critical,CA:TRUE"},
                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                    {NID_subject_key_identifier, "hash"}});
  if (!cert) return std::unexpected(cert.error());
  ca.certificate_ = std::move(*cert);
  return ca;
}

std::string TestCa::CertificatePem() const {
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, certificate_.get());
  return Drain(out);
}

core::Result<ServerIdentity> TestCa::Issue(const std::vector<std::string>& dns_names) const {
  ServerIdentity identity;
  identity.key = NewKey();
  if (!identity.key) return std::unexpected(OpenSslError("server key"));
  std::string names;
  for (const auto& dns : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  auto cert = Sign(dns_names.empty() ? "server" : dns_names.front(), identity.key.get(), certificate_.get(), key_.get(),
                   {{NID_basic_constraints, "critical,CA:FALSE"},
                    {NID_key_usage, "critical,digitalSignature"},
                    {NID_ext_key_usage, "serverAuth"},
                    {NID_subject_alt_name, names},
                    {NID_authority_key_identifier, "keyid:always"}});
  if (!cert) return std::unexpected(cert.error());
  identity.certificate = std::move(*cert);
  return identity;
}

const TestCertificate& SelfSignedCertificate() {
  static const TestCertificate made = [] {
    KeyPtr key = NewKey();
    if (!key) throw std::runtime_error("cannot make a test key");
    auto cert = Sign("broker.test", key.get(), nullptr, key.get(), {});
    if (!cert) throw std::runtime_error(cert.error().message());
    TestCertificate forms;
    BIO* pem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(pem, cert->get());
    forms.pem = Drain(pem);
    BIO* der = BIO_new(BIO_s_mem());
    i2d_X509_bio(der, cert->get());
    forms.der = Drain(der);
    BIO* key_pem = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(key_pem, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    forms.key_pem = Drain(key_pem);
    return forms;
  }();
  return made;
}

}  // namespace velquarin::testing
