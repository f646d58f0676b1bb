#pragma once
// PKCE code verifiers (RFC 7636) and the random source they are drawn from.

#include <cstdint>
#include <functional>
#include <string>

#include "core/error.hpp"

namespace velquarin::service::auth {

// A source of non-negative 63-bit integers, or of the error that keeps it
// from giving one. Tests inject fixed sequences; the program uses
// NewSecureRandSource.
using Int63Source = std::function<core::Result<std::int64_t>()>;

// Draws from the operating system's secure random source. Should that source
// fail, the draw is its error: never a guessable value.
Int63Source NewSecureRandSource();

// The fewest and most random bytes of a code verifier.
inline constexpr int MinLength = 32;
inline constexpr int MaxLength = 96;
// The verifier size of an authorization URL.
inline constexpr int codeVerifierLength = 64;

struct CodeVerifier {
  std::string Value;

  [[nodiscard]] const std::string& String() const { return Value; }
  // URL-safe Base64, unpadded, of the SHA-256 of Value.
  [[nodiscard]] core::Result<std::string> CodeChallengeS256() const;
};

// `length` random bytes, each uniform over 0 to 254, in URL-safe Base64 without
// padding. The source must not stall: values are redrawn only in the top 128
// of the 63-bit range, where a plain remainder would favour low bytes.
core::Result<CodeVerifier> CreateCodeVerifierWithLength(int length, const Int63Source& source);

}  // namespace velquarin::service::auth
