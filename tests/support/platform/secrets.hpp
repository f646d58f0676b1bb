#pragma once
// The secret service of the fake platform: create, read, update, delete and
// list of secrets' descriptions on the control plane, write grants, and the
// data plane's value write. Values are kept decoded and never served back.

#include <map>
#include <optional>
#include <string>

#include "support/platform/resource_service.hpp"

namespace velquarin::testing {

class SecretService : public ResourceService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/secrets";

  SecretService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // Adds a secret; missing keys get empty texts and the current time, a
  // missing "id" a generated one. Returns the id.
  std::string Insert(const Json& fields);
  // The value last written to the secret, decoded; nullopt when none was.
  [[nodiscard]] std::optional<std::string> Value(const std::string& id) const;
  // Adds `count` secrets named "secret-0001"... with fixed times.
  void Seed(int count);

 private:
  Reply Create(const Call& call);
  Reply Update(const Call& call);
  Reply Delete(const Call& call);
  Reply WriteToken(const Call& call);
  Reply Write(const Call& call);

  Json Canonical(const Json& fields) const;

  std::map<std::string, std::string> values_;
  int seeded_ = 0;
};

}  // namespace velquarin::testing
