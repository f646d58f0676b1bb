#include "util/certificate/certificate.hpp"

#include <climits>
#include <memory>
#include <optional>
#include <string_view>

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

// `block` runs from a BEGIN line to its END line; true when it is a
// CERTIFICATE block without headers that holds one certificate.
bool IsCertificateBlock(const core::CryptoLibrary& lib, std::string_view block) {
  std::unique_ptr<BIO, BioFree> bio(lib.bio_new_mem_buf(block.data(), static_cast<int>(block.size())), BioFree{&lib});
  if (!bio) return false;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;
  const int read = lib.pem_read_bio(bio.get(), &name, &header, &data, &length);
  const OpenSslText owned_name(name, OpenSslFree{&lib});
  const OpenSslText owned_header(header, OpenSslFree{&lib});
  const OpenSslText owned_data(reinterpret_cast<char*>(data), OpenSslFree{&lib});
  return read == 1 && std::string_view(name) == PEM_STRING_X509 && *header == '\0' &&
         IsOneCertificate(lib, data, length);
}

}  // namespace

// A block runs from a BEGIN line to the first END line after it, and a BEGIN
// line before that END line starts a new block, as PEM readers find them: a
// block left without its end (a truncated key pasted above a certificate)
// hides nothing that follows it. Each block is read on its own; one that is
// malformed is passed over.
core::Result<bool> ValidateX509PemCert(std::string_view text) {
  auto loaded = core::LoadCrypto();
  if (!loaded) return std::unexpected(loaded.error());
  const core::CryptoLibrary& lib = **loaded;
  if (text.size() > INT_MAX) return false;
  bool found = false;
  std::optional<std::size_t> begin;
  for (std::size_t line = 0; line < text.size() && !found;) {
    const std::size_t newline = text.find('\n', line);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::string_view content = text.substr(line, next - line);
    if (content.starts_with("-----BEGIN ")) {
      begin = line;
    } else if (content.starts_with("-----END ") && begin) {
      found = IsCertificateBlock(lib, text.substr(*begin, next - *begin));
      begin.reset();
    }
    line = next;
  }
  lib.clear_error();
  return found;
}

}  // namespace velquarin::util::certificate
