/*
 * Loads libcrypto at run time and resolves the twelve functions of CryptoLibrary by name.
 * LoadCrypto keeps the outcome of its first Load, success or failure, in a function-local static.
 * Every later call therefore returns the same pointer or the same error, and Load runs only once
 * per process.
 */
#include "core/crypto_library.hpp"

#include <string>

#include "core/shared_library.hpp"

namespace velquarin::core {
namespace {

// The library name of OpenSSL 3's libcrypto, the one the headers describe.
constexpr const char* kSoname = "libcrypto.so.3";

Result<const CryptoLibrary*> Load() {
  auto handle = OpenSharedLibrary(kSoname);
  if (!handle) return std::unexpected(handle.error().Wrap("crypto"));
  // Static so that the returned pointer stays valid for the whole process; the handle is not
  // closed here.
  static CryptoLibrary lib;
  std::string missing;
  ResolveSymbol(*handle, "EVP_Digest", lib.digest, missing);
  ResolveSymbol(*handle, "EVP_sha256", lib.sha256, missing);
  ResolveSymbol(*handle, "RAND_bytes", lib.rand_bytes, missing);
  ResolveSymbol(*handle, "ERR_get_error", lib.get_error, missing);
  ResolveSymbol(*handle, "ERR_error_string_n", lib.error_string_n, missing);
  ResolveSymbol(*handle, "ERR_clear_error", lib.clear_error, missing);
  ResolveSymbol(*handle, "BIO_new_mem_buf", lib.bio_new_mem_buf, missing);
  ResolveSymbol(*handle, "BIO_free", lib.bio_free, missing);
  ResolveSymbol(*handle, "PEM_read_bio", lib.pem_read_bio, missing);
  ResolveSymbol(*handle, "CRYPTO_free", lib.crypto_free, missing);
  ResolveSymbol(*handle, "d2i_X509", lib.d2i_x509, missing);
  ResolveSymbol(*handle, "X509_free", lib.x509_free, missing);
  // One failure covers all twelve lookups, reporting whatever ResolveSymbol gathered in `missing`.
  if (!missing.empty()) return Failf("crypto: {} has no {}", kSoname, missing);
  return &lib;
}

}  // namespace

Result<const CryptoLibrary*> LoadCrypto() {
  // A failed load is cached too: later calls get the same error without retrying.
  static const Result<const CryptoLibrary*> loaded = Load();
  return loaded;
}

}  // namespace velquarin::core
