// Activating and deactivating a pipeline at one of its versions.

#include "support/platform/pipelines.hpp"

namespace velquarin::testing {

// Every check of the query and body runs before the lock is taken, so a malformed request is
// refused without touching the store. force must be present and be exactly "true" or "false".
Reply PipelineService::Activate(const Call& call) {
  const std::string& id = call.params[0];
  const auto force = QueryValue(call.query, "force");
  if (!force || (*force != "true" && *force != "false")) return BadRequest("force must be true or false");
  std::optional<std::uint64_t> tasks;
  // tasks is optional, but when given it must be a decimal above zero, so "0" or "abc" gives 400.
  if (const auto text = QueryValue(call.query, "tasks")) {
    tasks = ParseDecimal<std::uint64_t>(*text);
    if (!tasks || *tasks == 0) return BadRequest("invalid tasks");
  }
  const auto body = ActivationBody(call);
  if (!body) return BadRequest("request body must be a JSON object");
  // A body that is JSON but not an object brings no start positions and no task size.
  // start_positions must be absent, null or an object whose every entry has a string type and a
  // string value.
  const Json positions = body->is_object() ? body->value("start_positions", Json()) : Json();
  if (!positions.is_null() && !positions.is_object()) return BadRequest("start_positions must be an object");
  for (const auto& [stream, position] : positions.items()) {
    if (!position.is_object() || !position.value("type", Json()).is_string() ||
        !position.value("value", Json()).is_string()) {
      return BadRequest("start position of " + stream + " needs a type and a value");
    }
  }
  const Json task_size = body->is_object() ? body->value("task_size", Json()) : Json();

  std::lock_guard lock(mutex_);
  Reply refusal;
  // A missing version query means the latest version. AtVersion fills refusal for an unknown
  // pipeline or version, and the resolved number becomes active_version.
  const auto at = AtVersion(id, QueryValue(call.query, "version").value_or(""), refusal);
  if (!at) return refusal;
  Json& p = *store_.Find(id);
  // The requested values are overwritten only when supplied, so an earlier request carries over to
  // later activations. A task_size that is not a string is ignored.
  if (tasks) p["requested_tasks"] = *tasks;
  if (task_size.is_string()) p["requested_task_size"] = task_size;
  p["active_version"] = at->at("version");
  MarkRunning(p, clock_().FormatRFC3339());
  return JsonReply(200, Json{{"id", id},
                             {"version", at->at("version")},
                             {"target_state", "RUNNING"},
                             {"requested_tasks", p["requested_tasks"]}});
}

// The version is resolved just as in Activate, so an unknown version is refused. The reply echoes
// the stored requested_tasks.
Reply PipelineService::Deactivate(const Call& call) {
  const std::string& id = call.params[0];
  const auto force = QueryValue(call.query, "force");
  if (!force || (*force != "true" && *force != "false")) return BadRequest("force must be true or false");
  std::lock_guard lock(mutex_);
  Reply refusal;
  const auto at = AtVersion(id, QueryValue(call.query, "version").value_or(""), refusal);
  if (!at) return refusal;
  Json& p = *store_.Find(id);
  MarkStopped(p);
  return JsonReply(200, Json{{"id", id},
                             {"version", at->at("version")},
                             {"target_state", "STOPPED"},
                             {"requested_tasks", p["requested_tasks"]}});
}

}  // namespace velquarin::testing
