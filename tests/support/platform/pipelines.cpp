// Pipelines and their versions; activation, metrics and the job-file upload
// live in the pipeline_*.cpp files beside this one.

#include "support/platform/pipelines.hpp"

#include <fmt/format.h>

#include "support/platform/pipeline_records.hpp"

namespace velquarin::testing {

// The base service gets the resource name, the id prefix, the clock and the grants.
PipelineService::PipelineService(Clock clock, DataPlaneGrants& grants)
    : ResourceService("pipeline", "pl-", std::move(clock), grants) {}

void PipelineService::Register(Router& router) {
  const std::string base = kBasePath;
  const std::string one = base + "/{id}";
  const std::string custom = base + "/custom/{id}";
  const auto serve = ServeWith(this);
  // The custom routes first: "custom" is no pipeline id.
  router.Add("POST", base + "/custom", Credential::kAccessToken, serve(&PipelineService::CreateCustom));
  router.Add("POST", custom + "/job-file-token", Credential::kAccessToken, serve(&PipelineService::FileUploadToken));
  router.Add("PATCH", custom, Credential::kAccessToken, serve(&PipelineService::UpdateCustom));
  // Posting to a custom pipeline's path is the job-file upload, so it takes a data-plane grant
  // rather than an access token.
  router.Add("POST", custom, Credential::kDataPlaneGrant, serve(&PipelineService::UploadFile));
  router.Add("POST", base, Credential::kAccessToken, serve(&PipelineService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&PipelineService::ListStored));
  router.Add("GET", one, Credential::kAccessToken, serve(&PipelineService::Read));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&PipelineService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&PipelineService::Delete));
  router.Add("POST", one + "/activate", Credential::kAccessToken, serve(&PipelineService::Activate));
  router.Add("POST", one + "/deactivate", Credential::kAccessToken, serve(&PipelineService::Deactivate));
  router.Add("POST", one + "/metrics/token", Credential::kAccessToken, serve(&PipelineService::MetricsToken));
  // Reading metrics takes the data-plane grant that the metrics/token route issues.
  router.Add("POST", one + "/metrics", Credential::kDataPlaneGrant, serve(&PipelineService::Metrics));
}

// Whatever the fields say, the pipeline becomes version 1, and versions_ is seeded with its
// versioned keys only.
std::string PipelineService::Insert(const Json& fields) {
  std::lock_guard lock(mutex_);
  Json pipeline = CanonicalPipeline(fields, clock_());
  // An id is generated only when fields lack one; a given id is used as it stands.
  if (!fields.contains("id")) pipeline["id"] = store_.NextId();
  pipeline["version"] = 1;
  pipeline["latest_version"] = 1;
  pipeline["is_latest"] = true;
  std::string id = pipeline["id"].get<std::string>();
  versions_[id] = {VersionedPart(pipeline)};
  store_.Put(std::move(pipeline));
  return id;
}

// A past version is rebuilt from a copy of the stored latest record, with its versioned keys
// replaced by those of versions_[wanted-1], then made canonical again. "" or "latest" means
// latest_version, "active" means active_version (400 while that is null), and anything else must
// be a decimal.
std::optional<Json> PipelineService::AtVersion(const std::string& id, const std::string& version,
                                               Reply& refusal) const {
  const Json* found = store_.Find(id);
  if (!found) {
    refusal = NotFound(id);
    return std::nullopt;
  }
  const std::int64_t latest = found->at("latest_version").get<std::int64_t>();
  std::optional<std::int64_t> wanted;
  if (version.empty() || version == "latest") {
    wanted = latest;
  } else if (version == "active") {
    if (found->at("active_version").is_null()) {
      refusal = BadRequest("pipeline " + id + " has no active version");
      return std::nullopt;
    }
    wanted = found->at("active_version").get<std::int64_t>();
  } else {
    wanted = ParseDecimal<std::int64_t>(version);
    if (!wanted) {
      refusal = BadRequest("invalid version " + version);
      return std::nullopt;
    }
  }
  // For example, with latest 3, "4" or "0" gives 404, while "x" already gave 400 above.
  if (*wanted < 1 || *wanted > latest) {
    refusal = ErrorReply(404, fmt::format("pipeline {} has no version {}", id, *wanted), clock_());
    return std::nullopt;
  }
  Json pipeline = *found;
  // The keys are erased first, so a key the chosen version lacks (such as an omitted empty
  // description) cannot leak in from the latest one.
  for (const auto& key : kVersionedKeys) pipeline.erase(key);
  for (const auto& [key, value] : versions_.at(id)[static_cast<std::size_t>(*wanted - 1)].items()) {
    pipeline[key] = value;
  }
  pipeline["version"] = *wanted;
  // Keys outside the version, such as the states, tasks and create_time, always come from the
  // current record, whatever version is asked for.
  pipeline["is_latest"] = *wanted == latest;
  return CanonicalPipeline(pipeline, clock_());
}

Reply PipelineService::Create(const Call& call) { return CreateOfType(call, kSql); }

Reply PipelineService::CreateCustom(const Call& call) { return CreateOfType(call, kCustom); }

// Unknown keys are refused and name is required and non-empty; sql is required only for SQL
// pipelines. The type comes from the route and is never read from the body.
Reply PipelineService::CreateOfType(const Call& call, const std::string& type) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  const bool sql = type == kSql;
  if (auto unknown = sql ? UnknownKey(*body, {"name", "description", "sql"})
                         : UnknownKey(*body, {"name", "description", "job_arguments"})) {
    return BadRequest("unknown field " + *unknown);
  }
  const Json name = body->value("name", Json());
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) return BadRequest("name is required");
  if (sql && (!body->value("sql", Json()).is_string() || body->at("sql").get_ref<const std::string&>().empty())) {
    return BadRequest("sql is required");
  }
  Json fields = *body;
  fields["type"] = type;
  std::lock_guard lock(mutex_);
  // NextId is called under the lock, with the new id written into fields before CanonicalPipeline
  // runs.
  fields["id"] = store_.NextId();
  Json pipeline = CanonicalPipeline(fields, clock_());
  // The new pipeline's versioned keys become its version 1.
  versions_[fields["id"].get<std::string>()] = {VersionedPart(pipeline)};
  store_.Put(pipeline);
  return JsonReply(201, pipeline);
}

Reply PipelineService::Read(const Call& call) const {
  std::lock_guard lock(mutex_);
  Reply refusal;
  const auto pipeline = AtVersion(call.params[0], QueryValue(call.query, "version").value_or(""), refusal);
  return pipeline ? JsonReply(200, *pipeline) : refusal;
}

// The caller holds mutex_. The new version starts as a copy of the previous version overlaid with
// the body, so an update carrying only "name" keeps the earlier sql; an empty body still adds a
// version.
Reply PipelineService::NewVersion(const std::string& id, const Json& body, const std::string& type, bool new_job_file) {
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  if (found->value("type", "") != type) return BadRequest(fmt::format("pipeline {} is not a {} pipeline", id, type));
  Json version = versions_.at(id).back();
  for (const auto& [key, value] : body.items()) version[key] = value;
  // A job_file_size of 0 is left out of the record until UploadFile sets the size for this
  // version.
  if (new_job_file) version["job_file_size"] = 0;  // until the new file arrives
  versions_.at(id).push_back(version);
  Json& latest = *found;
  for (const auto& key : kVersionedKeys) latest.erase(key);
  for (const auto& [key, value] : version.items()) latest[key] = value;
  // The version number is the count of versions, so the second update of a new pipeline gives 3.
  latest["version"] = versions_.at(id).size();
  latest["latest_version"] = versions_.at(id).size();
  latest["is_latest"] = true;
  latest = CanonicalPipeline(latest, clock_());
  return JsonReply(200, latest);
}

// NewVersion refuses a pipeline whose type is not SQL with 400.
Reply PipelineService::Update(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  if (auto unknown = UnknownKey(*body, {"name", "description", "sql"})) return BadRequest("unknown field " + *unknown);
  std::lock_guard lock(mutex_);
  return NewVersion(call.params[0], *body, kSql, false);
}

Reply PipelineService::UpdateCustom(const Call& call) {
  const auto use_new_job_file = QueryValue(call.query, "use_new_job_file");
  if (!use_new_job_file || (*use_new_job_file != "true" && *use_new_job_file != "false")) {
    return BadRequest("use_new_job_file must be true or false");
  }
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  if (auto unknown = UnknownKey(*body, {"name", "description", "job_arguments"})) {
    return BadRequest("unknown field " + *unknown);
  }
  std::lock_guard lock(mutex_);
  return NewVersion(call.params[0], *body, kCustom, *use_new_job_file == "true");
}

// DeleteStored removes the record, and the callback clears this pipeline's versions, live metrics
// and uploads.
Reply PipelineService::Delete(const Call& call) {
  return DeleteStored(call, 200, [this](const std::string& id) {
    versions_.erase(id);
    live_metrics_.erase(id);
    uploads_.erase(id);
  });
}

}  // namespace velquarin::testing
