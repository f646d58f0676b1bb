#pragma once
// One profile's token set as the auth file keeps it for every run that uses
// it. A refresh spends the stored refresh token, so runs refresh it one at a
// time: under the auth file's lock a run reads the profile's set again and
// takes the set another run has stored meanwhile, or refreshes and stores the
// answer before it lets the lock go. A code exchange, whose code is spent
// once it is answered, is sent under the lock too. No token is asked for
// before the file that is to hold the answer is ready to take it.

#include <memory>
#include <ostream>
#include <string>

#include "appconfig/auth.hpp"
#include "sdk/service/auth/config.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

// Where a profile's tokens are kept between runs: its entry in the auth file
// at Path (the default one under Home when Path is empty), reached through Fs.
// A wait for the file's lock is told on Waiting (nullptr: nowhere).
struct StoredTokensPlace {
  util::fs::FileSystemPtr Fs;
  std::string Home;
  std::string Path;
  std::string Profile;
  std::ostream* Waiting;
};

// The cause of a refresh whose answer the auth file could not take: the
// server has answered, so the refresh itself happened. Expiry is the new set's.
struct TokensNotStored {
  core::Time Expiry;
};

// A session's hooks into the auth file (service::auth::Config's fields).
struct StoredTokenHooks {
  // The stored set takes the new access token and expiry, and the new refresh
  // and id tokens only when the answer has them; then it goes into the file,
  // beside what other runs have stored there meanwhile.
  service::auth::OnTokenUpdated onTokenUpdated;
  // Under the file's lock: the profile's set another run has stored (with
  // another refresh token, or another access token still valid by `clock`),
  // or this run's refresh, stored before the lock goes.
  service::auth::ExclusiveRefresh refreshExclusively;
  // Under the file's lock: the code exchange, its answer stored before the
  // lock goes.
  service::auth::ExclusiveExchange exchangeExclusively;
};

// The hooks of a session over the tokens at `place`. `stored` is the set the
// run read; it follows every set the session stores or takes. Only this
// profile's set is held: the other entries are read from the file when it is
// written.
StoredTokenHooks HooksForStoredTokens(StoredTokensPlace place, TokenSetPtr stored,
                                      std::shared_ptr<const service::auth::Clock> clock);

// Whether new tokens for the profile could be stored at `place` now: its name
// can be carried, the file's lock taken, the file read and its replacement
// made (and removed again; a file written in place is not opened). Nothing is
// written.
core::Status CheckTokensStorable(const StoredTokensPlace& place);

}  // namespace velquarin::appconfig
