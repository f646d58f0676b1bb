#include "support/platform/pipelines.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "support/platform/connection_records.hpp"

namespace velquarin::testing {
namespace {

constexpr const char* kJobFilePurpose = "job-file";
constexpr const char* kSql = "SQL";
constexpr const char* kCustom = "CUSTOM_JAR";
// The upload's Content-Type, spelled out: it is part of the wire contract.
constexpr const char* kUploadContentType = "multipart/form-data; boundary=\"2f0377ce-9343-4925-97e4-40b322de7e65\"";
// The job details of an upload are a grant's request text: small.
constexpr std::size_t kMaxDetails = 64 * 1024;

const core::Time kZeroTime{};

enum class Omit { kNever, kWhenEmpty };

struct Key {
  std::string_view name;
  Omit omit;
};

// The pipeline record's keys in order.
constexpr std::array kPipelineKeys = {
    Key{"id", Omit::kNever},
    Key{"version", Omit::kNever},
    Key{"active_version", Omit::kNever},
    Key{"latest_version", Omit::kNever},
    Key{"is_latest", Omit::kNever},
    Key{"name", Omit::kNever},
    Key{"description", Omit::kWhenEmpty},
    Key{"type", Omit::kNever},
    Key{"sql", Omit::kWhenEmpty},
    Key{"job_file_size", Omit::kWhenEmpty},
    Key{"job_arguments", Omit::kWhenEmpty},
    Key{"target_state", Omit::kNever},
    Key{"actual_state", Omit::kNever},
    Key{"requested_tasks", Omit::kNever},
    Key{"actual_tasks", Omit::kNever},
    Key{"requested_task_size", Omit::kNever},
    Key{"actual_task_size", Omit::kNever},
    Key{"create_time", Omit::kNever},
    Key{"last_activated_time", Omit::kNever},
    Key{"last_runtime_error", Omit::kNever},
    Key{"metrics", Omit::kNever},
};

// What one version holds; the rest belongs to the pipeline.
const std::set<std::string, std::less<>> kVersionedKeys = {"name", "description",   "type",
                                                           "sql",  "job_file_size", "job_arguments"};

bool IsEmpty(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_number()) return value == 0;
  return false;
}

Json DefaultValue(std::string_view key, const core::Time& now) {
  if (key == "version" || key == "latest_version" || key == "requested_tasks") return 1;
  if (key == "is_latest") return true;
  if (key == "type") return kSql;
  if (key == "target_state" || key == "actual_state") return "STOPPED";
  if (key == "actual_tasks" || key == "job_file_size") return 0;
  if (key == "create_time") return now.FormatRFC3339();
  if (key == "last_activated_time") return kZeroTime.FormatRFC3339();
  if (key == "last_runtime_error") return Json{{"message", ""}, {"timestamp", kZeroTime.FormatRFC3339()}};
  if (key == "active_version" || key == "requested_task_size" || key == "actual_task_size" || key == "metrics") {
    return nullptr;
  }
  return "";
}

// A full pipeline: the keys of `fields` in record order, defaults of a new
// stopped SQL pipeline created at `now` for the keys it lacks.
Json CanonicalPipeline(const Json& fields, const core::Time& now) {
  Json pipeline = Json::object();
  for (const auto& key : kPipelineKeys) {
    const std::string name(key.name);
    Json value = fields.contains(name) ? fields.at(name) : DefaultValue(key.name, now);
    if (key.omit == Omit::kWhenEmpty && IsEmpty(value)) continue;
    pipeline[name] = std::move(value);
  }
  return pipeline;
}

Json VersionedPart(const Json& pipeline) {
  Json part = Json::object();
  for (const auto& key : kVersionedKeys) {
    if (pipeline.contains(key)) part[key] = pipeline.at(key);
  }
  return part;
}

// A pipeline that runs reads from its sources and writes to its sinks at a
// steady rate since it was activated.
Json PipelineLiveMetrics(const Json& pipeline, const core::Time& now) {
  if (pipeline.value("actual_state", "") != "RUNNING") return EmptyMetrics(now);
  const double seconds = SecondsRunning(pipeline, now);
  Json metrics = EmptyMetrics(now);
  metrics["sources"]["_total"] = SourceOrSinkMetrics("in", seconds, 4096, 32);
  metrics["sinks"]["_total"] = SourceOrSinkMetrics("out", seconds, 2048, 16);
  return metrics;
}

// The keys of a request body that are not among `allowed`, the first one.
std::optional<std::string> UnknownKey(const Json& body, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : body.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return key;
  }
  return std::nullopt;
}

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void Update(std::string_view data) { EVP_DigestUpdate(ctx_.get(), data.data(), data.size()); }
  std::string HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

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
  router.Add("POST", custom, Credential::kDataPlaneGrant, serve(&PipelineService::UploadFile));
  router.Add("POST", base, Credential::kAccessToken, serve(&PipelineService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&PipelineService::ListStored));
  router.Add("GET", one, Credential::kAccessToken, serve(&PipelineService::Read));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&PipelineService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&PipelineService::Delete));
  router.Add("POST", one + "/activate", Credential::kAccessToken, serve(&PipelineService::Activate));
  router.Add("POST", one + "/deactivate", Credential::kAccessToken, serve(&PipelineService::Deactivate));
  router.Add("POST", one + "/metrics/token", Credential::kAccessToken, serve(&PipelineService::MetricsToken));
  router.Add("POST", one + "/metrics", Credential::kDataPlaneGrant, serve(&PipelineService::Metrics));
}

std::string PipelineService::Insert(const Json& fields) {
  std::lock_guard lock(mutex_);
  Json pipeline = CanonicalPipeline(fields, clock_());
  if (!fields.contains("id")) pipeline["id"] = store_.NextId();
  pipeline["version"] = 1;
  pipeline["latest_version"] = 1;
  pipeline["is_latest"] = true;
  std::string id = pipeline["id"].get<std::string>();
  versions_[id] = {VersionedPart(pipeline)};
  store_.Put(std::move(pipeline));
  return id;
}

std::vector<PipelineService::Upload> PipelineService::Uploads(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = uploads_.find(id);
  return it == uploads_.end() ? std::vector<Upload>{} : it->second;
}

void PipelineService::SetLiveMetrics(const std::string& id, Json metrics) {
  std::lock_guard lock(mutex_);
  live_metrics_[id] = std::move(metrics);
}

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
  if (*wanted < 1 || *wanted > latest) {
    refusal = ErrorReply(404, fmt::format("pipeline {} has no version {}", id, *wanted), clock_());
    return std::nullopt;
  }
  Json pipeline = *found;
  for (const auto& key : kVersionedKeys) pipeline.erase(key);
  for (const auto& [key, value] : versions_.at(id)[static_cast<std::size_t>(*wanted - 1)].items()) {
    pipeline[key] = value;
  }
  pipeline["version"] = *wanted;
  pipeline["is_latest"] = *wanted == latest;
  return CanonicalPipeline(pipeline, clock_());
}

Reply PipelineService::Create(const Call& call) { return CreateOfType(call, kSql); }

Reply PipelineService::CreateCustom(const Call& call) { return CreateOfType(call, kCustom); }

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
  fields["id"] = store_.NextId();
  Json pipeline = CanonicalPipeline(fields, clock_());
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

Reply PipelineService::NewVersion(const std::string& id, const Json& body, const std::string& type, bool new_job_file) {
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  if (found->value("type", "") != type) return BadRequest(fmt::format("pipeline {} is not a {} pipeline", id, type));
  Json version = versions_.at(id).back();
  for (const auto& [key, value] : body.items()) version[key] = value;
  if (new_job_file) version["job_file_size"] = 0;  // until the new file arrives
  versions_.at(id).push_back(version);
  Json& latest = *found;
  for (const auto& key : kVersionedKeys) latest.erase(key);
  for (const auto& [key, value] : version.items()) latest[key] = value;
  latest["version"] = versions_.at(id).size();
  latest["latest_version"] = versions_.at(id).size();
  latest["is_latest"] = true;
  latest = CanonicalPipeline(latest, clock_());
  return JsonReply(200, latest);
}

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

Reply PipelineService::Delete(const Call& call) {
  return DeleteStored(call, 200, [this](const std::string& id) {
    versions_.erase(id);
    live_metrics_.erase(id);
    uploads_.erase(id);
  });
}

Reply PipelineService::Activate(const Call& call) {
  const std::string& id = call.params[0];
  const auto force = QueryValue(call.query, "force");
  if (!force || (*force != "true" && *force != "false")) return BadRequest("force must be true or false");
  std::optional<std::uint32_t> tasks;
  if (const auto text = QueryValue(call.query, "tasks")) {
    tasks = ParseDecimal<std::uint32_t>(*text);
    if (!tasks || *tasks == 0) return BadRequest("invalid tasks");
  }
  const auto body = ActivationBody(call);
  if (!body) return BadRequest("request body must be a JSON object");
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
  const auto at = AtVersion(id, QueryValue(call.query, "version").value_or(""), refusal);
  if (!at) return refusal;
  Json& p = *store_.Find(id);
  if (tasks) p["requested_tasks"] = *tasks;
  if (task_size.is_string()) p["requested_task_size"] = task_size;
  p["active_version"] = at->at("version");
  MarkRunning(p, clock_().FormatRFC3339());
  return JsonReply(200, Json{{"id", id},
                             {"version", at->at("version")},
                             {"target_state", "RUNNING"},
                             {"requested_tasks", p["requested_tasks"]}});
}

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

Reply PipelineService::MetricsToken(const Call& call) { return IssueGrant(call, kMetricsPurpose); }

Reply PipelineService::Metrics(const Call& call) const {
  return ServeMetrics(call, live_metrics_, PipelineLiveMetrics);
}

Reply PipelineService::FileUploadToken(const Call& call) {
  const std::string& id = call.params[0];
  const auto version = QueryValue(call.query, "version");
  if (!version) return BadRequest("version is required");
  Json number;
  {
    std::lock_guard lock(mutex_);
    Reply refusal;
    const auto at = AtVersion(id, *version, refusal);
    if (!at) return refusal;
    if (at->value("type", "") != kCustom) return BadRequest("pipeline " + id + " takes no job file");
    number = at->at("version");
  }
  return JsonReply(200, grants_.Issue(kJobFilePurpose, id, {{"version", number}}));
}

Reply PipelineService::UploadFile(const Call& call) {
  const std::string& id = call.params[0];
  auto authorized = grants_.Authorize(call, kJobFilePurpose, id, clock_());
  if (auto* refusal = std::get_if<Reply>(&authorized)) return *refusal;
  const std::string& grant = std::get<std::string>(authorized);
  if (call.request.header.Get("Content-Type") != kUploadContentType) {
    return BadRequest("unexpected Content-Type " + call.request.header.Get("Content-Type"));
  }
  if (!call.request.multipart) return BadRequest("expected a multipart body");

  std::vector<MultipartHeader> parts;
  std::string details;
  Sha256 hash;
  Upload upload;
  const bool read = call.request.multipart(
      [&parts](const MultipartHeader& header) {
        parts.push_back(header);
        return parts.size() <= 2;
      },
      [&](std::string_view content) {
        if (parts.size() == 1) {
          details.append(content);
          return details.size() <= kMaxDetails;
        }
        hash.Update(content);
        upload.size += content.size();
        return true;
      });
  if (!read || parts.size() != 2) return BadRequest("expected the two parts job_details and job_file");
  const MultipartHeader& first = parts[0];
  const MultipartHeader& second = parts[1];
  if (first.name != "job_details" || !first.filename.empty() || first.content_type != "application/json") {
    return BadRequest("the first part must be job_details, application/json");
  }
  if (details != grant) return BadRequest("job details do not match the token");
  if (second.name != "job_file" || second.filename.empty() || second.content_type != "application/octet-stream") {
    return BadRequest("the second part must be job_file, a named application/octet-stream file");
  }
  upload.filename = second.filename;
  upload.sha256 = hash.HexDigest();

  const auto request = ParseJson(grant);
  upload.version = request->value("version", std::int64_t{0});
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  auto& versions = versions_.at(id);
  if (upload.version < 1 || static_cast<std::size_t>(upload.version) > versions.size()) {
    return BadRequest("the token's version is gone");
  }
  versions[static_cast<std::size_t>(upload.version - 1)]["job_file_size"] = upload.size;
  if (static_cast<std::size_t>(upload.version) == versions.size()) {
    (*found)["job_file_size"] = upload.size;
    *found = CanonicalPipeline(*found, clock_());
  }
  uploads_[id].push_back(upload);
  return EmptyReply(200);
}

}  // namespace velquarin::testing
