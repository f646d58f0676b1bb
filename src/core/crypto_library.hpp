#pragma once
// libcrypto, loaded when a digest, random bytes or a certificate check is
// first needed. Linked, its relocations alone took more time than all else a
// run of --version does.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "core/error.hpp"

namespace velquarin::core {

// The libcrypto functions the program calls, with libcrypto's own signatures.
struct CryptoLibrary {
  decltype(&::EVP_Digest) digest;
  decltype(&::EVP_sha256) sha256;
  decltype(&::RAND_bytes) rand_bytes;
  decltype(&::ERR_get_error) get_error;
  decltype(&::ERR_error_string_n) error_string_n;
  decltype(&::ERR_clear_error) clear_error;
  decltype(&::BIO_new_mem_buf) bio_new_mem_buf;
  decltype(&::BIO_free) bio_free;
  decltype(&::PEM_read_bio) pem_read_bio;
  decltype(&::CRYPTO_free) crypto_free;
  decltype(&::d2i_X509) d2i_x509;
  decltype(&::X509_free) x509_free;
};

// The library, loaded once for the process and never unloaded, or why it
// could not be loaded.
Result<const CryptoLibrary*> LoadCrypto();

}  // namespace velquarin::core
