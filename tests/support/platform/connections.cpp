#include "support/platform/connections.hpp"

#include "support/platform/connection_records.hpp"

namespace velquarin::testing {
namespace {

constexpr const char* kMetricsPurpose = "metrics";
// The check's path names no connection, so every check grant is for this one.
constexpr const char* kConnectivityPurpose = "connectivity-check";
constexpr const char* kConnectivitySubject = "connection";

}  // namespace

ConnectionService::ConnectionService(Clock clock, DataPlaneGrants& grants)
    : clock_(std::move(clock)), grants_(grants) {}

void ConnectionService::Register(Router& router) {
  const std::string base = kBasePath;
  const std::string one = base + "/{id}";
  auto serve = [this](auto method) { return [this, method](const Call& call) { return (this->*method)(call); }; };
  router.Add("POST", base, Credential::kAccessToken, serve(&ConnectionService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&ConnectionService::List));
  router.Add("GET", one, Credential::kAccessToken, serve(&ConnectionService::Read));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&ConnectionService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&ConnectionService::Delete));
  router.Add("POST", one + "/activate", Credential::kAccessToken, serve(&ConnectionService::Activate));
  router.Add("POST", one + "/deactivate", Credential::kAccessToken, serve(&ConnectionService::Deactivate));
  router.Add("POST", one + "/metrics/token", Credential::kAccessToken, serve(&ConnectionService::MetricsToken));
  router.Add("POST", one + "/metrics", Credential::kDataPlaneGrant, serve(&ConnectionService::Metrics));
  router.Add("POST", "/v1alpha2/connectivity-check/token", Credential::kAccessToken,
             serve(&ConnectionService::CreateConnectivityToken));
  router.Add("POST", one + "/connectivity-check/token", Credential::kAccessToken,
             serve(&ConnectionService::UpdateConnectivityToken));
  router.Add("POST", "/v1alpha2/connectivity-check", Credential::kDataPlaneGrant,
             serve(&ConnectionService::ConnectivityCheck));
}

std::string ConnectionService::Insert(const Json& fields) {
  std::lock_guard lock(mutex_);
  Json connection = CanonicalConnection(fields, clock_());
  if (!fields.contains("id")) connection["id"] = store_.NextId();
  std::string id = connection["id"].get<std::string>();
  store_.Put(std::move(connection));
  return id;
}

std::optional<Json> ConnectionService::Get(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(id);
  return found ? std::optional<Json>(*found) : std::nullopt;
}

std::size_t ConnectionService::Size() const {
  std::lock_guard lock(mutex_);
  return store_.Size();
}

void ConnectionService::Seed(int count) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) store_.Put(SeedConnection(++seeded_, store_.NextId()));
}

void ConnectionService::SetLiveMetrics(const std::string& id, Json metrics) {
  std::lock_guard lock(mutex_);
  live_metrics_[id] = std::move(metrics);
}

Reply ConnectionService::NotFound(const std::string& id) const {
  return ErrorReply(404, "connection " + id + " not found", clock_());
}

Reply ConnectionService::BadRequest(const std::string& message) const { return ErrorReply(400, message, clock_()); }

Reply ConnectionService::Create(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  const Json name = body->value("name", Json());
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) return BadRequest("name is required");
  Json fields = Json::object();
  for (const auto& [key, value] : body->items()) {
    if (IsWritableConnectionKey(key)) fields[key] = value;
  }
  std::lock_guard lock(mutex_);
  fields["id"] = store_.NextId();
  Json connection = CanonicalConnection(fields, clock_());
  store_.Put(connection);
  return JsonReply(201, connection);
}

Reply ConnectionService::Read(const Call& call) const {
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(call.params[0]);
  return found ? JsonReply(200, *found) : NotFound(call.params[0]);
}

Reply ConnectionService::Update(const Call& call) {
  const std::string& id = call.params[0];
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  if (body->contains("id") && body->at("id") != id) return BadRequest("id in the body differs from the path");
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  Json merged = PatchRecord(*found, *body, IsWritableConnectionKey);
  merged["update_time"] = clock_().FormatRFC3339();
  *found = CanonicalConnection(merged, clock_());
  return JsonReply(200, *found);
}

Reply ConnectionService::Delete(const Call& call) {
  std::lock_guard lock(mutex_);
  if (!store_.Erase(call.params[0])) return NotFound(call.params[0]);
  live_metrics_.erase(call.params[0]);
  return EmptyReply(200);
}

Reply ConnectionService::List(const Call& call) const {
  std::lock_guard lock(mutex_);
  auto body = store_.ListAnswer(call.query);
  return body ? JsonReply(200, *body) : BadRequest(body.error().message());
}

Reply ConnectionService::Activate(const Call& call) {
  const std::string& id = call.params[0];
  std::optional<std::uint32_t> tasks;
  if (const auto text = QueryValue(call.query, "tasks")) {
    tasks = ParseDecimal<std::uint32_t>(*text);
    if (!tasks) return BadRequest("invalid tasks");
  }
  // The body is an activation request or null.
  const auto body = call.request.body.empty() ? std::optional<Json>(Json()) : ParseJson(call.request.body);
  if (!body || !(body->is_null() || body->is_object())) return BadRequest("request body must be a JSON object");
  const Json task_size = body->is_object() ? body->value("task_size", Json()) : Json();

  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  Json& c = *found;
  const std::string now = clock_().FormatRFC3339();
  if (tasks && *tasks > 0) c["requested_tasks"] = *tasks;
  if (c["requested_tasks"].get<std::uint64_t>() == 0) c["requested_tasks"] = 1;
  if (task_size.is_string()) c["requested_task_size"] = task_size;
  c["target_state"] = "RUNNING";
  c["actual_state"] = "RUNNING";
  c["actual_tasks"] = c["requested_tasks"];
  c["actual_task_size"] = c["requested_task_size"];
  c["last_activated_time"] = now;
  c["update_time"] = now;
  return JsonReply(200, c);
}

Reply ConnectionService::Deactivate(const Call& call) {
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(call.params[0]);
  if (!found) return NotFound(call.params[0]);
  Json& c = *found;
  c["target_state"] = "STOPPED";
  c["actual_state"] = "STOPPED";
  c["actual_tasks"] = 0;
  c["update_time"] = clock_().FormatRFC3339();
  return JsonReply(200, c);
}

Reply ConnectionService::MetricsToken(const Call& call) {
  {
    std::lock_guard lock(mutex_);
    if (!store_.Find(call.params[0])) return NotFound(call.params[0]);
  }
  return JsonReply(200, grants_.Issue(kMetricsPurpose, call.params[0]));
}

Reply ConnectionService::Metrics(const Call& call) const {
  const std::string& id = call.params[0];
  if (auto refusal = grants_.Check(call, kMetricsPurpose, id, clock_())) return *refusal;
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  if (const auto it = live_metrics_.find(id); it != live_metrics_.end()) return JsonReply(200, it->second);
  return JsonReply(200, LiveMetrics(*found, clock_()));
}

Reply ConnectionService::CreateConnectivityToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  return JsonReply(200, grants_.Issue(kConnectivityPurpose, kConnectivitySubject));
}

Reply ConnectionService::UpdateConnectivityToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  {
    std::lock_guard lock(mutex_);
    if (!store_.Find(call.params[0])) return NotFound(call.params[0]);
  }
  return JsonReply(200, grants_.Issue(kConnectivityPurpose, kConnectivitySubject));
}

Reply ConnectionService::ConnectivityCheck(const Call& call) const {
  if (auto refusal = grants_.Check(call, kConnectivityPurpose, kConnectivitySubject, clock_())) return *refusal;
  return EmptyReply(204);
}

}  // namespace velquarin::testing
