// A libcrypto.so.3 whose random source cannot supply bytes, as one without
// an entropy source would answer; nothing else of it is expected to be called.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cstdio>

namespace {
constexpr unsigned long kNoEntropy = 1;
}  // namespace

extern "C" {

int RAND_bytes(unsigned char*, int) { return 0; }
unsigned long ERR_get_error() { return kNoEntropy; }
void ERR_error_string_n(unsigned long code, char* buffer, size_t size) {
  std::snprintf(buffer, size, "error:%lu:random number generator::no entropy source", code);
}
void ERR_clear_error() {}

int EVP_Digest(const void*, size_t, unsigned char*, unsigned int*, const EVP_MD*, ENGINE*) { return 0; }
const EVP_MD* EVP_sha256() { return nullptr; }
BIO* BIO_new_mem_buf(const void*, int) { return nullptr; }
int BIO_free(BIO*) { return 0; }
int PEM_read_bio(BIO*, char**, char**, unsigned char**, long*) { return 0; }
void CRYPTO_free(void*, const char*, int) {}
X509* d2i_X509(X509**, const unsigned char**, long) { return nullptr; }
void X509_free(X509*) {}
}
