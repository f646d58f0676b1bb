#pragma once
// The tokens of one session and their stored form: the same keys in JSON and
// YAML, empty texts left out; in YAML a zero expiry is left out as well. A
// YAML type error never shows a value read for it: it may be a token.

#include <string>

#include "core/codec/record.hpp"
#include "core/time.hpp"

namespace velquarin::service::auth {

struct TokenSet {
  std::string AccessToken;
  std::string RefreshToken;
  std::string IdToken;
  core::Time Expiry;

  // Usable at `now`: an access token whose expiry is not before `now`.
  [[nodiscard]] bool IsValid(const core::Time& now) const;

  static constexpr auto Codec() {
    return codec::Record("auth.TokenSet", codec::Field("access_token", &TokenSet::AccessToken).OmitEmpty(),
                         codec::Field("refresh_token", &TokenSet::RefreshToken).OmitEmpty(),
                         codec::Field("id_token", &TokenSet::IdToken).OmitEmpty(),
                         codec::Field("expiry", &TokenSet::Expiry).OmitEmpty());
  }
  static constexpr bool kSecret = true;
};

}  // namespace velquarin::service::auth
