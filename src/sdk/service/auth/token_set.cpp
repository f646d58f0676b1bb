/*
 * Decides whether a token set can still authorize a request at a given time.
 */
#include "sdk/service/auth/token_set.hpp"

namespace velquarin::service::auth {

bool TokenSet::IsValid(const core::Time& now) const { return !AccessToken.empty() && !Expiry.Before(now); }

}  // namespace velquarin::service::auth
