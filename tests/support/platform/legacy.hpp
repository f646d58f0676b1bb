#pragma once
// The older API of the fake platform under /v1alpha1/: connections, streams
// and pipelines kept in memory, with create, read, update (properties set to
// null are removed), delete and paged listings, and pipeline activation.

#include <mutex>
#include <optional>
#include <string>

#include "support/platform/resource_store.hpp"
#include "support/platform/router.hpp"

namespace velquarin::testing {

class LegacyService {
 public:
  enum class Kind { kConnection, kStream, kPipeline };

  explicit LegacyService(Clock clock);

  void Register(Router& router);

  // Adds a resource; keys it lacks get the values of a new one, a missing
  // "id" a generated one. Returns the id.
  std::string Insert(Kind kind, const Json& fields);
  [[nodiscard]] std::optional<Json> Get(Kind kind, const std::string& id) const;

 private:
  struct Collection {
    Kind kind;
    const char* path;      // "connections"
    const char* singular;  // in error messages
    ResourceStore store;
  };

  Collection& Of(Kind kind);
  const Collection& Of(Kind kind) const;
  Json Canonical(Kind kind, const Json& fields) const;

  Reply Create(Collection& c, const Call& call);
  Reply Read(const Collection& c, const Call& call) const;
  Reply Update(Collection& c, const Call& call);
  Reply Delete(Collection& c, const Call& call);
  Reply List(const Collection& c, const Call& call) const;
  Reply Switch(const Call& call, const char* target);

  Reply NotFound(const Collection& c, const std::string& id) const;
  Reply BadRequest(const std::string& message) const;

  Clock clock_;
  mutable std::mutex mutex_;
  Collection connections_{Kind::kConnection, "connections", "connection", ResourceStore("lconn-")};
  Collection streams_{Kind::kStream, "streams", "stream", ResourceStore("lstream-")};
  Collection pipelines_{Kind::kPipeline, "pipelines", "pipeline", ResourceStore("lpipe-")};
};

}  // namespace velquarin::testing
