#pragma once
// The credentials the fake platform accepts: the users' access tokens for the
// control plane and the short-lived grants it issues for single data-plane calls.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "support/platform/router.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

class AccessTokens {
 public:
  void Allow(const std::string& token);
  void Revoke(const std::string& token);
  [[nodiscard]] bool Accepts(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> tokens_;
};

class DataPlaneGrants {
 public:
  // A grant for one kind of call ("metrics", ...) on one resource: the body
  // {"data_plane_request": ..., "token": ...} of a token answer.
  // `details` adds keys to the grant's request text.
  Json Issue(const std::string& purpose, const std::string& resource_id, const Json& details = Json::object());

  // What a data-plane call sends besides the grant's token.
  enum class Body {
    kRequestText,  // the grant's request text, unchanged
    kNone,         // nothing
  };

  // nullopt when the call carries the token of a grant for this purpose and
  // resource and sends the body it should; else the refusal.
  std::optional<Reply> Check(const Call& call, const std::string& purpose, const std::string& resource_id,
                             const core::Time& now, Body body = Body::kRequestText) const;
  // As Check, for a call that carries the request text elsewhere than in its
  // body: the grant's request text, or the refusal.
  std::variant<std::string, Reply> Authorize(const Call& call, const std::string& purpose,
                                             const std::string& resource_id, const core::Time& now) const;

 private:
  struct Grant {
    std::string purpose;
    std::string resource_id;
    std::string request;
  };
  mutable std::mutex mutex_;
  std::uint64_t issued_ = 0;
  std::map<std::string, Grant> grants_;  // by token
};

}  // namespace velquarin::testing
