#include "appconfig/stored_tokens.hpp"

#include <memory>
#include <utility>

namespace velquarin::appconfig {
namespace {

struct Place {
  StoredTokensPlace where;
  TokenSetPtr stored;
  // The file while a refresh holds its lock, for the store it ends with.
  const LockedAuthFile* locked = nullptr;
};

}  // namespace

StoredTokenHooks HooksForStoredTokens(StoredTokensPlace where, TokenSetPtr stored) {
  auto place = std::make_shared<Place>(Place{std::move(where), std::move(stored), nullptr});

  auto onTokenUpdated = [place](service::auth::TokenSet update) -> core::Status {
    TokenSetPtr& stored = place->stored;
    stored->AccessToken = update.AccessToken;
    stored->Expiry = update.Expiry;
    if (!update.RefreshToken.empty()) stored->RefreshToken = update.RefreshToken;
    if (!update.IdToken.empty()) stored->IdToken = update.IdToken;
    const StoredTokensPlace& where = place->where;
    auto stored_now = place->locked != nullptr
                          ? place->locked->Store(where.Profile, stored)
                          : StoreProfileTokens(*where.Fs, where.Home, where.Path, where.Profile, stored);
    if (!stored_now) return core::Fail(core::Error::Of(TokensNotStored{update.Expiry}, stored_now.error().message()));
    return core::Ok();
  };

  auto refreshExclusively = [place](const service::auth::TokenSet& held,
                                    const std::function<core::Result<service::auth::TokenSet>()>& refresh)
      -> core::Result<service::auth::TokenSet> {
    const StoredTokensPlace& where = place->where;
    // A name the file cannot carry fails before the refresh token is spent.
    if (auto checked = CheckStorableProfile(where.Profile); !checked) return std::unexpected(checked.error());
    auto file = LockedAuthFile::Lock(*where.Fs, where.Home, where.Path);
    if (!file) return std::unexpected(file.error());
    auto current = file->Read();
    if (!current) return std::unexpected(current.error());
    const auto entry = current->Tokens.find(where.Profile);
    const TokenSetPtr theirs = entry != current->Tokens.end() ? entry->second : nullptr;
    // Another run has refreshed, spending the refresh token this run holds. A
    // set without a refresh token is no newer session: the held one is used.
    if (theirs && !theirs->RefreshToken.empty() && theirs->RefreshToken != held.RefreshToken) {
      *place->stored = *theirs;
      return *theirs;
    }
    place->locked = &*file;
    auto refreshed = refresh();
    place->locked = nullptr;
    return refreshed;
  };

  return {std::move(onTokenUpdated), std::move(refreshExclusively)};
}

}  // namespace velquarin::appconfig
