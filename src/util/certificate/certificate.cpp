#include "util/certificate/certificate.hpp"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

namespace velquarin::util::certificate {

core::Result<std::string> ResolveFileMagic(fs::FileSystem& fs, std::string_view value) {
  if (!value.starts_with('@')) return std::string(value);
  const std::string path(value.substr(1));
  auto content = fs.ReadFile(path);
  if (!content) return core::Fail(content.error().Wrap("could not read file " + path));
  return content;
}

core::Status ResolveCertificateValue(fs::FileSystem& fs, std::optional<std::string>& value,
                                     const core::Error& invalid) {
  if (!value) return core::Ok();
  auto resolved = ResolveFileMagic(fs, *value);
  if (!resolved) return core::Fail(resolved.error());
  if (!ValidateX509PemCert(*resolved)) return core::Fail(invalid);
  value = std::move(*resolved);
  return core::Ok();
}

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct OpenSslFree {
  void operator()(void* p) const { OPENSSL_free(p); }
};
using OpenSslText = std::unique_ptr<char, OpenSslFree>;

// The DER bytes are one certificate and nothing after it.
bool IsOneCertificate(const unsigned char* der, long length) {
  const unsigned char* next = der;
  X509* cert = d2i_X509(nullptr, &next, length);
  if (cert == nullptr) return false;
  X509_free(cert);
  return next == der + length;
}

}  // namespace

bool ValidateX509PemCert(std::string_view text) {
  if (text.size() > INT_MAX) return false;
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  if (!bio) return false;
  bool found = false;
  while (!found) {
    const auto before = BIO_pending(bio.get());
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    const int read = PEM_read_bio(bio.get(), &name, &header, &data, &length);
    const OpenSslText owned_name(name);
    const OpenSslText owned_header(header);
    const OpenSslText owned_data(reinterpret_cast<char*>(data));
    if (read == 1) {
      found = std::string_view(name) == PEM_STRING_X509 && *header == '\0' && IsOneCertificate(data, length);
      continue;
    }
    // A malformed block is passed over; the end of the text, or a failure
    // that consumed nothing, ends the search.
    const auto reason = ERR_GET_REASON(ERR_peek_last_error());
    if (reason == PEM_R_NO_START_LINE || BIO_pending(bio.get()) >= before) break;
  }
  ERR_clear_error();
  return found;
}

}  // namespace velquarin::util::certificate
