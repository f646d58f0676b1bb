/*
 * Handlers that every resource service shares, all working on one store behind the service's
 * mutex. Parsing and id checks run before the lock. The subclass's callbacks (writable keys,
 * canonical form, what to forget, made-up metrics) run under it, so a read, merge and write-back
 * happen as one step. Failures become 404 or 400 replies stamped with the clock's time.
 */
#include "support/platform/resource_service.hpp"

namespace velquarin::testing {

ResourceService::ResourceService(std::string noun, std::string id_prefix, Clock clock, DataPlaneGrants& grants)
    : clock_(std::move(clock)), grants_(grants), store_(std::move(id_prefix)), noun_(std::move(noun)) {}

std::optional<Json> ResourceService::Get(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(id);
  return found ? std::optional<Json>(*found) : std::nullopt;
}

std::size_t ResourceService::Size() const {
  std::lock_guard lock(mutex_);
  return store_.Size();
}

std::string ResourceService::InsertRecord(Json resource, const Json& fields) {
  std::lock_guard lock(mutex_);
  // Only `fields` decides whether an id is generated, so a resource whose fields name an id must
  // already carry it, because the next line reads it.
  if (!fields.contains("id")) resource["id"] = store_.NextId();
  std::string id = resource["id"].get<std::string>();
  store_.Put(std::move(resource));
  return id;
}

Reply ResourceService::NotFound(const std::string& id) const {
  return ErrorReply(404, noun_ + " " + id + " not found", clock_());
}

Reply ResourceService::BadRequest(const std::string& message) const { return ErrorReply(400, message, clock_()); }

Reply ResourceService::ReadStored(const Call& call) const {
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(call.params[0]);
  return found ? JsonReply(200, *found) : NotFound(call.params[0]);
}

Reply ResourceService::ListStored(const Call& call) const {
  std::lock_guard lock(mutex_);
  auto body = store_.ListAnswer(call.query);
  return body ? JsonReply(200, *body) : BadRequest(body.error().message());
}

Reply ResourceService::PatchStored(const Call& call, Writable writable, Canonical canonical) {
  const std::string& id = call.params[0];
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  // The body may leave the id out, but when it gives one it must equal the path's id. They are
  // compared as JSON, so a number 7 differs from the text "7".
  if (body->contains("id") && body->at("id") != id) return BadRequest("id in the body differs from the path");
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  Json merged = PatchRecord(*found, *body, writable);
  // The update time is set before `canonical` runs, so canonical sees the new time; the clock is
  // read again for canonical's own now.
  merged["update_time"] = clock_().FormatRFC3339();
  *found = canonical(merged, clock_());
  return JsonReply(200, *found);
}

Reply ResourceService::DeleteStored(const Call& call, int status,
                                    const std::function<void(const std::string& id)>& forget) {
  const std::string& id = call.params[0];
  std::lock_guard lock(mutex_);
  if (!store_.Erase(id)) return NotFound(id);
  // Runs only once the record is gone and still under the lock, so the side data and the record
  // disappear together.
  forget(id);
  return EmptyReply(status);
}

Reply ResourceService::IssueGrant(const Call& call, const std::string& purpose) {
  {
    std::lock_guard lock(mutex_);
    if (!store_.Find(call.params[0])) return NotFound(call.params[0]);
  }
  return JsonReply(200, grants_.Issue(purpose, call.params[0]));
}

Reply ResourceService::ServeMetrics(const Call& call, const std::map<std::string, Json>& live,
                                    MadeUpMetrics made_up) const {
  const std::string& id = call.params[0];
  // The grant is checked before the record is looked up, so a call without a valid grant gets the
  // refusal even for an unknown id.
  if (auto refusal = grants_.Check(call, kMetricsPurpose, id, clock_())) return *refusal;
  std::lock_guard lock(mutex_);
  const Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  if (const auto it = live.find(id); it != live.end()) return JsonReply(200, it->second);
  return JsonReply(200, made_up(*found, clock_()));
}

std::optional<Json> ActivationBody(const Call& call) {
  // An empty body stands for null; anything that parses to an array, a string or a number is
  // refused.
  const auto body = call.request.body.empty() ? std::optional<Json>(Json()) : ParseJson(call.request.body);
  if (!body || !(body->is_null() || body->is_object())) return std::nullopt;
  return body;
}

void MarkRunning(Json& resource, const std::string& now) {
  resource["target_state"] = "RUNNING";
  resource["actual_state"] = "RUNNING";
  // actual_tasks mirrors requested_tasks here; MarkStopped sets it to 0 but leaves
  // actual_task_size as it was.
  resource["actual_tasks"] = resource["requested_tasks"];
  resource["actual_task_size"] = resource["requested_task_size"];
  resource["last_activated_time"] = now;
}

void MarkStopped(Json& resource) {
  resource["target_state"] = "STOPPED";
  resource["actual_state"] = "STOPPED";
  resource["actual_tasks"] = 0;
}

}  // namespace velquarin::testing
