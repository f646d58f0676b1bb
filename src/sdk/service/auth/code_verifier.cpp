/*
 * Turns draws from a 63-bit source into PKCE verifiers: each draw is reduced to one byte without
 * bias, the bytes are Base64-encoded, and NewSecureRandSource supplies draws from the operating
 * system.
 */
#include "sdk/service/auth/code_verifier.hpp"

#include <array>

#include "core/encoding.hpp"

namespace velquarin::service::auth {
namespace {

constexpr std::uint64_t kByteValues = 255;
// The largest multiple of 255 not above 2^63: values from here on are redrawn.
constexpr std::uint64_t kUniformLimit = ((std::uint64_t{1} << 63) / kByteValues) * kByteValues;

// Redraws until a value falls below the limit, so that each of the 255 remainders comes from
// equally many values; a source error ends the loop at once.
core::Result<unsigned char> UniformByte(const Int63Source& source) {
  for (;;) {
    const auto drawn = source();
    if (!drawn) return std::unexpected(drawn.error());
    const auto value = static_cast<std::uint64_t>(*drawn);
    if (value < kUniformLimit) return static_cast<unsigned char>(value % kByteValues);
  }
}

}  // namespace

Int63Source NewSecureRandSource() {
  return []() -> core::Result<std::int64_t> {
    std::array<std::byte, 8> bytes{};
    if (auto drawn = core::SecureRandomBytes(bytes); !drawn) return std::unexpected(drawn.error());
    std::uint64_t value = 0;
    for (const std::byte b : bytes) value = (value << 8) | std::to_integer<std::uint64_t>(b);
    // The eight bytes are read high byte first, and the shift drops one bit so that the result
    // fits a non-negative int64.
    return static_cast<std::int64_t>(value >> 1);
  };
}

core::Result<std::string> CodeVerifier::CodeChallengeS256() const {
  auto digest = core::Sha256(Value);
  if (!digest) return std::unexpected(digest.error());
  return core::Base64RawUrlEncode(*digest);
}

core::Result<CodeVerifier> CreateCodeVerifierWithLength(int length, const Int63Source& source) {
  if (length < MinLength || length > MaxLength) return core::Failf("invalid length: {}", length);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  for (char& b : bytes) {
    const auto drawn = UniformByte(source);
    if (!drawn) return std::unexpected(drawn.error());
    b = static_cast<char>(*drawn);
  }
  // For the 64-byte verifier that AuthUrl draws, the unpadded Base64 text is 86 characters.
  return CodeVerifier{core::Base64RawUrlEncode(bytes)};
}

}  // namespace velquarin::service::auth
