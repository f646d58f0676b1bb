#include "util/certificate/certificate.hpp"

#include <climits>
#include <memory>

#include "core/crypto_library.hpp"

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
  auto valid = ValidateX509PemCert(*resolved);
  if (!valid) return core::Fail(valid.error());
  if (!*valid) return core::Fail(invalid);
  value = std::move(*resolved);
  return core::Ok();
}

namespace {

struct BioFree {
  const core::CryptoLibrary* lib;
  void operator()(BIO* bio) const { lib->bio_free(bio); }
};
struct OpenSslFree {
  const core::CryptoLibrary* lib;
  void operator()(void* p) const { lib->crypto_free(p, __FILE__, __LINE__); }
};
using OpenSslText = std::unique_ptr<char, OpenSslFree>;

// The DER bytes are one certificate and nothing after it.
bool IsOneCertificate(const core::CryptoLibrary& lib, const unsigned char* der, long length) {
  const unsigned char* next = der;
  X509* cert = lib.d2i_x509(nullptr, &next, length);
  if (cert == nullptr) return false;
  lib.x509_free(cert);
  return next == der + length;
}

}  // namespace

core::Result<bool> ValidateX509PemCert(std::string_view text) {
  auto loaded = core::LoadCrypto();
  if (!loaded) return std::unexpected(loaded.error());
  const core::CryptoLibrary& lib = **loaded;
  if (text.size() > INT_MAX) return false;
  std::unique_ptr<BIO, BioFree> bio(lib.bio_new_mem_buf(text.data(), static_cast<int>(text.size())), BioFree{&lib});
  if (!bio) return false;
  const auto pending = [&] { return lib.bio_ctrl(bio.get(), BIO_CTRL_PENDING, 0, nullptr); };
  bool found = false;
  while (!found) {
    const auto before = pending();
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    const int read = lib.pem_read_bio(bio.get(), &name, &header, &data, &length);
    const OpenSslText owned_name(name, OpenSslFree{&lib});
    const OpenSslText owned_header(header, OpenSslFree{&lib});
    const OpenSslText owned_data(reinterpret_cast<char*>(data), OpenSslFree{&lib});
    if (read == 1) {
      found = std::string_view(name) == PEM_STRING_X509 && *header == '\0' && IsOneCertificate(lib, data, length);
      continue;
    }
    // A malformed block is passed over; the end of the text, or a failure
    // that consumed nothing, ends the search.
    const auto reason = ERR_GET_REASON(lib.peek_last_error());
    if (reason == PEM_R_NO_START_LINE || pending() >= before) break;
  }
  lib.clear_error();
  return found;
}

}  // namespace velquarin::util::certificate
