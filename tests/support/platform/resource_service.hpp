#pragma once
// What the services of streams, pipelines, connections and secrets share: the
// store and the lock over it, the replies to an unknown id and to a bad
// request, and the handlers that work alike for every kind of resource.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "support/platform/credentials.hpp"
#include "support/platform/resource_store.hpp"
#include "support/platform/router.hpp"

namespace velquarin::testing {

class ResourceService {
 public:
  ResourceService(const ResourceService&) = delete;
  ResourceService& operator=(const ResourceService&) = delete;

  // The resource as stored.
  [[nodiscard]] std::optional<Json> Get(const std::string& id) const;
  [[nodiscard]] std::size_t Size() const;

 protected:
  // `noun` names the resource in a not-found message ("stream"); generated
  // ids start with `id_prefix` ("stream-").
  ResourceService(std::string noun, std::string id_prefix, Clock clock, DataPlaneGrants& grants);
  ~ResourceService() = default;

  // The purpose of a grant for the data plane's metrics.
  static constexpr const char* kMetricsPurpose = "metrics";

  using Canonical = Json (*)(const Json& fields, const core::Time& now);
  using MadeUpMetrics = Json (*)(const Json& resource, const core::Time& now);
  using Writable = bool (*)(const std::string& key);

  // Stores `resource` (a canonical record of `fields`), under a generated id
  // when `fields` names none. Returns the id.
  std::string InsertRecord(Json resource, const Json& fields);

  // GET of one: the record, or 404.
  Reply ReadStored(const Call& call) const;
  // GET of the list: the page its query asks for.
  Reply ListStored(const Call& call) const;
  // PATCH of one: the writable keys of the body applied, the update time
  // moved on, the record made canonical again.
  Reply PatchStored(const Call& call, Writable writable, Canonical canonical);
  // DELETE of one: `status` without a body, or 404. `forget` drops what the
  // service keeps beside the record; it runs under the lock.
  Reply DeleteStored(const Call& call, int status, const std::function<void(const std::string& id)>& forget);
  // POST of a token: a grant for a data-plane call of `purpose` on the
  // resource, or 404.
  Reply IssueGrant(const Call& call, const std::string& purpose);
  // The data plane's metrics, on a metrics grant: those a test set for the
  // resource in `live`, else made up from the record.
  Reply ServeMetrics(const Call& call, const std::map<std::string, Json>& live, MadeUpMetrics made_up) const;

  Reply NotFound(const std::string& id) const;
  Reply BadRequest(const std::string& message) const;

  Clock clock_;
  DataPlaneGrants& grants_;
  mutable std::mutex mutex_;
  ResourceStore store_;

 private:
  std::string noun_;
};

// The body of an activation: an activation request, or null when empty;
// nullopt when it is neither.
std::optional<Json> ActivationBody(const Call& call);
// The record of a resource set running with its requested tasks and task
// size, activated at `now`; or stopped.
void MarkRunning(Json& resource, const std::string& now);
void MarkStopped(Json& resource);

}  // namespace velquarin::testing
