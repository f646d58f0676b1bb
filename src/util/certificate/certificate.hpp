#pragma once
// Certificate-valued connection properties, as both API versions take them: a
// value that begins with "@" names a file whose content is the value, and the
// value must hold a PEM certificate.

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::util::certificate {

// The value itself, or for "@path" the whole content of path read through fs
// ("could not read file <path>: <cause>" when that fails).
core::Result<std::string> ResolveFileMagic(fs::FileSystem& fs, std::string_view value);

// True when text holds at least one PEM block of type CERTIFICATE, without
// headers, whose content is exactly one X.509 certificate. Other blocks and
// the text around blocks are passed over. Fails only when OpenSSL cannot be
// loaded.
core::Result<bool> ValidateX509PemCert(std::string_view text);

// One certificate property's value, resolved and checked in place: an absent
// value (a requested removal) stays absent; a resolved text without a
// certificate fails with `invalid`, the caller's own error value.
core::Status ResolveCertificateValue(fs::FileSystem& fs, std::optional<std::string>& value, const core::Error& invalid);

}  // namespace velquarin::util::certificate
