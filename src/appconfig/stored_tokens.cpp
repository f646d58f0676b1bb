#include "appconfig/stored_tokens.hpp"

#include <memory>
#include <utility>

#include "sdk/http/transport.hpp"
#include "util/fs/atomic.hpp"

namespace velquarin::appconfig {
namespace {

struct Place {
  StoredTokensPlace where;
  TokenSetPtr stored;
  std::shared_ptr<const service::auth::Clock> clock;
  // The file while a token request holds its lock, for the store it ends with.
  LockedAuthFile* locked = nullptr;
};

// The file locked and read; `current` is what it holds now. A name the file
// cannot carry fails before anything is spent. A wait for the lock that the
// request's cancellation calls off ends as the request would.
core::Result<LockedAuthFile> LockedAndRead(const StoredTokensPlace& where, Auth& current,
                                           const http::CancelFlag& cancel = nullptr) {
  if (auto checked = CheckStorableProfile(where.Profile); !checked) return std::unexpected(checked.error());
  auto file = LockedAuthFile::Lock(*where.Fs, where.Home, where.Path, where.Waiting, cancel.get());
  if (!file) {
    if (file.error().Is(util::fs::ErrLockWaitStopped)) return core::Fail(http::ErrCanceled);
    return std::unexpected(file.error());
  }
  auto read = file->Read();
  if (!read) return std::unexpected(read.error());
  current = std::move(*read);
  return file;
}

// Runs the token request once the file is ready to take its answer, and with
// the file at hand for the store it ends with.
core::Result<service::auth::TokenSet> WithFile(Place& place, LockedAuthFile& file,
                                               const std::function<core::Result<service::auth::TokenSet>()>& request) {
  if (auto prepared = file.Prepare(); !prepared) return std::unexpected(prepared.error());
  place.locked = &file;
  auto answered = request();
  place.locked = nullptr;
  return answered;
}

}  // namespace

StoredTokenHooks HooksForStoredTokens(StoredTokensPlace where, TokenSetPtr stored,
                                      std::shared_ptr<const service::auth::Clock> clock) {
  auto place = std::make_shared<Place>(Place{std::move(where), std::move(stored), std::move(clock), nullptr});

  auto onTokenUpdated = [place](service::auth::TokenSet update) -> core::Status {
    TokenSetPtr& stored = place->stored;
    stored->AccessToken = update.AccessToken;
    stored->Expiry = update.Expiry;
    if (!update.RefreshToken.empty()) stored->RefreshToken = update.RefreshToken;
    if (!update.IdToken.empty()) stored->IdToken = update.IdToken;
    const StoredTokensPlace& where = place->where;
    auto stored_now = place->locked != nullptr
                          ? place->locked->Store(where.Profile, stored)
                          : StoreProfileTokens(*where.Fs, where.Home, where.Path, where.Profile, stored, where.Waiting);
    if (!stored_now) return core::Fail(core::Error::Of(TokensNotStored{update.Expiry}, stored_now.error().message()));
    return core::Ok();
  };

  auto refreshExclusively = [place](const service::auth::TokenSet& held, const http::CancelFlag& cancel,
                                    const std::function<core::Result<service::auth::TokenSet>()>& refresh)
      -> core::Result<service::auth::TokenSet> {
    Auth current;
    auto file = LockedAndRead(place->where, current, cancel);
    if (!file) return std::unexpected(file.error());
    const auto entry = current.Tokens.find(place->where.Profile);
    const TokenSetPtr theirs = entry != current.Tokens.end() ? entry->second : nullptr;
    // Another run has refreshed: it spent the refresh token this run holds,
    // or was given a new access token beside the same one. A set without a
    // refresh token or an access token of its own is no newer session.
    if (theirs && ((!theirs->RefreshToken.empty() && theirs->RefreshToken != held.RefreshToken) ||
                   (theirs->AccessToken != held.AccessToken && theirs->IsValid(place->clock->Now())))) {
      *place->stored = *theirs;
      return *theirs;
    }
    return WithFile(*place, *file, refresh);
  };

  auto exchangeExclusively = [place](const std::function<core::Result<service::auth::TokenSet>()>& exchange)
      -> core::Result<service::auth::TokenSet> {
    Auth current;
    auto file = LockedAndRead(place->where, current);
    if (!file) return std::unexpected(file.error());
    return WithFile(*place, *file, exchange);
  };

  return {std::move(onTokenUpdated), std::move(refreshExclusively), std::move(exchangeExclusively)};
}

core::Status CheckTokensStorable(const StoredTokensPlace& place) {
  Auth current;
  auto file = LockedAndRead(place, current);
  if (!file) return std::unexpected(file.error());
  // A file written in place is opened only to be written: opening a pipe
  // would wait for its reader, and closing it end the reader's input.
  if (file->WrittenInPlace()) return core::Ok();
  return file->Prepare();
}

}  // namespace velquarin::appconfig
