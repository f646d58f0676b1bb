/*
 * Serves the fake platform's connection routes on top of ResourceService's store, mutex, clock and
 * grants. Control-plane routes need an access token. The metrics and connectivity-check data-plane
 * routes need a grant, which the token routes issue. Stored records stay canonical through
 * CanonicalConnection. live_metrics_ overrides the computed metrics for an id and is dropped when
 * that connection is deleted.
 */
#include "support/platform/connections.hpp"

#include "support/platform/connection_records.hpp"

namespace velquarin::testing {
namespace {

// The check's path names no connection, so every check grant is for this one.
constexpr const char* kConnectivityPurpose = "connectivity-check";
constexpr const char* kConnectivitySubject = "connection";

}  // namespace

ConnectionService::ConnectionService(Clock clock, DataPlaneGrants& grants)
    : ResourceService("connection", "conn-", std::move(clock), grants) {}

void ConnectionService::Register(Router& router) {
  const std::string base = kBasePath;
  const std::string one = base + "/{id}";
  // Binds each member function so the router can call it on this service.
  const auto serve = ServeWith(this);
  router.Add("POST", base, Credential::kAccessToken, serve(&ConnectionService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&ConnectionService::ListStored));
  router.Add("GET", one, Credential::kAccessToken, serve(&ConnectionService::ReadStored));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&ConnectionService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&ConnectionService::Delete));
  router.Add("POST", one + "/activate", Credential::kAccessToken, serve(&ConnectionService::Activate));
  router.Add("POST", one + "/deactivate", Credential::kAccessToken, serve(&ConnectionService::Deactivate));
  router.Add("POST", one + "/metrics/token", Credential::kAccessToken, serve(&ConnectionService::MetricsToken));
  // Needs a grant issued by the metrics/token route instead of an access token.
  router.Add("POST", one + "/metrics", Credential::kDataPlaneGrant, serve(&ConnectionService::Metrics));
  router.Add("POST", "/v1alpha2/connectivity-check/token", Credential::kAccessToken,
             serve(&ConnectionService::CreateConnectivityToken));
  router.Add("POST", one + "/connectivity-check/token", Credential::kAccessToken,
             serve(&ConnectionService::UpdateConnectivityToken));
  // The path names no connection, so the grant's subject is the constant kConnectivitySubject.
  router.Add("POST", "/v1alpha2/connectivity-check", Credential::kDataPlaneGrant,
             serve(&ConnectionService::ConnectivityCheck));
}

std::string ConnectionService::Insert(const Json& fields) {
  return InsertRecord(CanonicalConnection(fields, clock_()), fields);
}

void ConnectionService::Seed(int count) {
  std::lock_guard lock(mutex_);
  // seeded_ persists across calls, so numbering continues. Worked: Seed(3) then Seed(2) makes
  // connections 1 to 5. Ids come from store_.NextId.
  for (int i = 0; i < count; ++i) store_.Put(SeedConnection(++seeded_, store_.NextId()));
}

void ConnectionService::SetLiveMetrics(const std::string& id, Json metrics) {
  std::lock_guard lock(mutex_);
  live_metrics_[id] = std::move(metrics);
}

Reply ConnectionService::Create(const Call& call) {
  const auto body = CreateBody(call.request.body);
  if (!body) return BadRequest(body.error().message());
  // Unwritable keys are dropped before the lock is taken; the id set next overrides any sent one.
  Json fields = WritableFields(*body, IsWritableConnectionKey);
  std::lock_guard lock(mutex_);
  // The id is taken and stored under one lock, so two concurrent creates cannot share an id.
  fields["id"] = store_.NextId();
  Json connection = CanonicalConnection(fields, clock_());
  store_.Put(connection);
  return JsonReply(201, connection);
}

Reply ConnectionService::Update(const Call& call) {
  return PatchStored(call, IsWritableConnectionKey, CanonicalConnection);
}

Reply ConnectionService::Delete(const Call& call) {
  return DeleteStored(call, 200, [this](const std::string& id) { live_metrics_.erase(id); });
}

Reply ConnectionService::Activate(const Call& call) {
  const std::string& id = call.params[0];
  std::optional<std::uint64_t> tasks;
  // tasks is optional. A value that is not decimal gets a 400, and 0 is accepted but leaves the
  // stored count.
  if (const auto text = QueryValue(call.query, "tasks")) {
    tasks = ParseDecimal<std::uint64_t>(*text);
    if (!tasks) return BadRequest("invalid tasks");
  }
  const auto body = ActivationBody(call);
  if (!body) return BadRequest("request body must be a JSON object");
  const Json task_size = body->is_object() ? body->value("task_size", Json()) : Json();

  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  Json& c = *found;
  const std::string now = clock_().FormatRFC3339();
  if (tasks && *tasks > 0) c["requested_tasks"] = *tasks;
  // A stored count of 0 is raised to 1.
  if (c["requested_tasks"].get<std::uint64_t>() == 0) c["requested_tasks"] = 1;
  // Only a string task_size is applied; other values are ignored.
  if (task_size.is_string()) c["requested_task_size"] = task_size;
  MarkRunning(c, now);
  c["update_time"] = now;
  return JsonReply(200, c);
}

Reply ConnectionService::Deactivate(const Call& call) {
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(call.params[0]);
  if (!found) return NotFound(call.params[0]);
  Json& c = *found;
  MarkStopped(c);
  c["update_time"] = clock_().FormatRFC3339();
  return JsonReply(200, c);
}

Reply ConnectionService::MetricsToken(const Call& call) { return IssueGrant(call, kMetricsPurpose); }

Reply ConnectionService::Metrics(const Call& call) const { return ServeMetrics(call, live_metrics_, LiveMetrics); }

Reply ConnectionService::CreateConnectivityToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  // Any JSON object body is accepted, and its contents are not used.
  return JsonReply(200, grants_.Issue(kConnectivityPurpose, kConnectivitySubject));
}

Reply ConnectionService::UpdateConnectivityToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  {
    std::lock_guard lock(mutex_);
    // The lock covers only the lookup; the grant is issued after it is released.
    if (!store_.Find(call.params[0])) return NotFound(call.params[0]);
  }
  // The same purpose and subject as the create route, so a token from either route passes
  // ConnectivityCheck.
  return JsonReply(200, grants_.Issue(kConnectivityPurpose, kConnectivitySubject));
}

Reply ConnectionService::ConnectivityCheck(const Call& call) const {
  // Uses the default Body::kRequestText, so the call's body must equal the grant's request text.
  if (auto refusal = grants_.Check(call, kConnectivityPurpose, kConnectivitySubject, clock_())) return *refusal;
  return EmptyReply(204);
}

}  // namespace velquarin::testing
