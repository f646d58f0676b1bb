#pragma once
// Byte encodings, digests and secure randomness (the last two from OpenSSL).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::core {

// Standard alphabet with "=" padding (RFC 4648 section 4).
std::string Base64Encode(std::string_view bytes);
// URL-safe alphabet ("-" and "_") without padding (RFC 4648 section 5).
std::string Base64RawUrlEncode(std::string_view bytes);

// The 32-byte SHA-256 digest, as raw bytes.
Result<std::string> Sha256(std::string_view bytes);

// Fills `out` from the operating system's secure random source.
Status SecureRandomBytes(std::span<std::byte> out);

}  // namespace velquarin::core
