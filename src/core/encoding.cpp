#include "core/encoding.hpp"

#include <algorithm>
#include <limits>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velquarin::core {

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Four characters per three bytes, plus the NUL that EVP_EncodeBlock appends.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string Base64RawUrlEncode(std::string_view bytes) {
  std::string out = Base64Encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::string Sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

Status SecureRandomBytes(std::span<std::byte> out) {
  constexpr std::size_t kChunk = std::numeric_limits<int>::max();
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t n = std::min(kChunk, out.size() - done);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data() + done), static_cast<int>(n)) != 1) {
      return Failf("secure random source failed: {}", ERR_error_string(ERR_get_error(), nullptr));
    }
    done += n;
  }
  return Ok();
}

}  // namespace velquarin::core
