#pragma once
// The secret service of the fake platform: create, read, update, delete and
// list of secrets' descriptions on the control plane, write grants, and the
// data plane's value write. Values are kept decoded and never served back.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/platform/credentials.hpp"
#include "support/platform/resource_store.hpp"
#include "support/platform/router.hpp"

namespace velquarin::testing {

class SecretService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/secrets";

  SecretService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // Adds a secret; missing keys get empty texts and the current time, a
  // missing "id" a generated one. Returns the id.
  std::string Insert(const Json& fields);
  [[nodiscard]] std::optional<Json> Get(const std::string& id) const;
  [[nodiscard]] std::size_t Size() const;
  // The value last written to the secret, decoded; nullopt when none was.
  [[nodiscard]] std::optional<std::string> Value(const std::string& id) const;
  // Adds `count` secrets named "secret-0001"... with fixed times.
  void Seed(int count);

 private:
  Reply Create(const Call& call);
  Reply Read(const Call& call) const;
  Reply Update(const Call& call);
  Reply Delete(const Call& call);
  Reply List(const Call& call) const;
  Reply WriteToken(const Call& call);
  Reply Write(const Call& call);

  Json Canonical(const Json& fields) const;
  Reply NotFound(const std::string& id) const;
  Reply BadRequest(const std::string& message) const;

  Clock clock_;
  DataPlaneGrants& grants_;
  mutable std::mutex mutex_;
  ResourceStore store_{"sec-"};
  std::map<std::string, std::string> values_;
  int seeded_ = 0;
};

}  // namespace velquarin::testing
