/*
 * Encodes bytes as Base64 in two alphabets, and takes SHA-256 digests and secure random bytes from
 * the libcrypto that LoadCrypto loads on first use. Both encoders share one routine that differs
 * only in alphabet and padding. The digest and random functions each load the library first, and
 * turn a failed call into an error carrying the text of libcrypto's queued error.
 */
#include "core/encoding.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/crypto_library.hpp"

namespace velquarin::core {
namespace {

std::string Base64(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // The padded length, 4 per started group of 3 bytes; unpadded output is shorter.
  out.reserve(4 * ((bytes.size() + 2) / 3));
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // A tail of 1 or 2 bytes is zero-filled to 24 bits: "M" gives 2 characters plus "==", "Ma" gives
  // 3 characters plus "=", and the "=" only when `pad` is set.
  const unsigned group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
  out += alphabet[(group >> 18) & 63];
  out += alphabet[(group >> 12) & 63];
  if (rest == 2) out += alphabet[(group >> 6) & 63];
  if (pad) out.append(3 - rest, '=');
  return out;
}

std::string LastCryptoError(const CryptoLibrary& lib) {
  std::array<char, 256> text{};
  // The zero-filled buffer receives a NUL-terminated text cut to 255 characters.
  lib.error_string_n(lib.get_error(), text.data(), text.size());
  return text.data();
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  return Base64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

std::string Base64RawUrlEncode(std::string_view bytes) {
  return Base64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

Result<std::string> Sha256(std::string_view bytes) {
  auto lib = LoadCrypto();
  if (!lib) return std::unexpected(lib.error());
  // Large enough for any digest; for SHA-256 `size` comes back as 32.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if ((*lib)->digest(bytes.data(), bytes.size(), digest, &size, (*lib)->sha256(), nullptr) != 1) {
    return Failf("sha256 failed: {}", LastCryptoError(**lib));
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

Status SecureRandomBytes(std::span<std::byte> out) {
  auto lib = LoadCrypto();
  if (!lib) return std::unexpected(lib.error());
  // RAND_bytes takes an int length, so larger spans are filled in chunks of INT_MAX bytes. An
  // empty span skips the loop, but still fails when the library cannot be loaded.
  constexpr std::size_t kChunk = std::numeric_limits<int>::max();
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t n = std::min(kChunk, out.size() - done);
    if ((*lib)->rand_bytes(reinterpret_cast<unsigned char*>(out.data() + done), static_cast<int>(n)) != 1) {
      return Failf("secure random source failed: {}", LastCryptoError(**lib));
    }
    done += n;
  }
  return Ok();
}

}  // namespace velquarin::core
