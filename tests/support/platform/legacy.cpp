/*
 * Serves the in-memory /v1alpha1 connections, streams and pipelines. A fixed key table per kind
 * decides which keys a resource holds, which are dropped when empty, and which a client may write.
 * Canonical rebuilds each resource through that table after Insert, Create and Update. Register
 * adds routes through lambdas that capture this and a collection pointer, so the service must
 * outlive the router. Every handler takes mutex_ before touching a store.
 */
#include "support/platform/legacy.hpp"

#include <array>
#include <string_view>

namespace velquarin::testing {
namespace {

// omit_empty drops the key from a resource whose value is empty. writable lets create and update
// set it.
struct Key {
  std::string_view name;
  bool omit_empty;
  bool writable;
};

// The keys of each kind, in the platform's order.
constexpr std::array kConnectionKeys = {
    Key{"id", false, false},         Key{"name", false, true},      Key{"description", true, true},
    Key{"type", false, true},        Key{"properties", true, true}, Key{"create_time", false, false},
    Key{"update_time", true, false},
};
constexpr std::array kStreamKeys = {
    Key{"id", false, false},           Key{"name", false, true},         Key{"description", true, true},
    Key{"connection_id", false, true}, Key{"type", false, true},         Key{"schema", false, true},
    Key{"properties", true, true},     Key{"create_time", false, false}, Key{"update_time", true, false},
};
constexpr std::array kPipelineKeys = {
    Key{"id", false, false},           Key{"version", false, false},      Key{"is_latest", false, false},
    Key{"name", false, true},          Key{"description", true, true},    Key{"sql", false, true},
    Key{"target_state", false, false}, Key{"actual_state", false, false}, Key{"create_time", false, false},
};

// A linear scan. An unknown name gives nullptr, which IsWritable treats as not writable.
template <std::size_t N>
const Key* FindKey(const std::array<Key, N>& keys, std::string_view name) {
  for (const Key& key : keys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// The trailing nullptr covers a Kind value outside the three cases.
const Key* KeyOf(LegacyService::Kind kind, std::string_view name) {
  switch (kind) {
    case LegacyService::Kind::kConnection:
      return FindKey(kConnectionKeys, name);
    case LegacyService::Kind::kStream:
      return FindKey(kStreamKeys, name);
    case LegacyService::Kind::kPipeline:
      return FindKey(kPipelineKeys, name);
  }
  return nullptr;
}

// A key a create may set and an update may change.
bool IsWritable(LegacyService::Kind kind, std::string_view name) {
  const Key* known = KeyOf(kind, name);
  return known != nullptr && known->writable;
}

// Values for keys a resource lacks. Any key not listed here, such as "name" or "update_time", gets
// "".
Json DefaultValue(std::string_view key, const core::Time& now) {
  if (key == "create_time") return now.FormatRFC3339();
  if (key == "version") return 1;
  if (key == "is_latest") return true;
  if (key == "target_state" || key == "actual_state") return "STOPPED";
  if (key == "schema") return Json::array();
  if (key == "properties") return Json::object();
  return "";
}

// Numbers and booleans never count as empty, so 0 and false are kept.
bool IsEmpty(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// Only keys in the table survive. A stored resource keeps its create_time, while a new one gets
// the current time.
template <std::size_t N>
Json Canonicalize(const std::array<Key, N>& keys, const Json& fields, const core::Time& now) {
  Json resource = Json::object();
  for (const Key& key : keys) {
    const std::string name(key.name);
    Json value = fields.contains(name) ? fields.at(name) : DefaultValue(key.name, now);
    if (key.omit_empty && IsEmpty(value)) continue;
    resource[name] = std::move(value);
  }
  return resource;
}

}  // namespace

LegacyService::LegacyService(Clock clock) : clock_(std::move(clock)) {}

// Any kind that is not a connection or a stream maps to pipelines.
LegacyService::Collection& LegacyService::Of(Kind kind) {
  return kind == Kind::kConnection ? connections_ : kind == Kind::kStream ? streams_ : pipelines_;
}

const LegacyService::Collection& LegacyService::Of(Kind kind) const {
  return kind == Kind::kConnection ? connections_ : kind == Kind::kStream ? streams_ : pipelines_;
}

// The clock is read once, so every default in one resource shares a time.
Json LegacyService::Canonical(Kind kind, const Json& fields) const {
  const core::Time now = clock_();
  switch (kind) {
    case Kind::kConnection:
      return Canonicalize(kConnectionKeys, fields, now);
    case Kind::kStream:
      return Canonicalize(kStreamKeys, fields, now);
    case Kind::kPipeline:
      return Canonicalize(kPipelineKeys, fields, now);
  }
  return fields;
}

void LegacyService::Register(Router& router) {
  for (Collection* c : {&connections_, &streams_, &pipelines_}) {
    const std::string base = std::string("/v1alpha1/") + c->path;
    const std::string one = base + "/{id}";
    // Each lambda captures the address of a member Collection and stays bound to it.
    router.Add("POST", base, Credential::kAccessToken, [this, c](const Call& call) { return Create(*c, call); });
    router.Add("GET", base, Credential::kAccessToken, [this, c](const Call& call) { return List(*c, call); });
    router.Add("GET", one, Credential::kAccessToken, [this, c](const Call& call) { return Read(*c, call); });
    router.Add("PATCH", one, Credential::kAccessToken, [this, c](const Call& call) { return Update(*c, call); });
    router.Add("DELETE", one, Credential::kAccessToken, [this, c](const Call& call) { return Delete(*c, call); });
  }
  // Only pipelines get activate and deactivate routes.
  const std::string pipeline = "/v1alpha1/pipelines/{id}";
  router.Add("POST", pipeline + "/activate", Credential::kAccessToken,
             [this](const Call& call) { return Switch(call, "RUNNING"); });
  router.Add("POST", pipeline + "/deactivate", Credential::kAccessToken,
             [this](const Call& call) { return Switch(call, "STOPPED"); });
}

std::string LegacyService::Insert(Kind kind, const Json& fields) {
  std::lock_guard lock(mutex_);
  Collection& c = Of(kind);
  Json resource = Canonical(kind, fields);
  // This checks fields rather than resource, because Canonical already filled a missing id with
  // "".
  if (!fields.contains("id")) resource["id"] = c.store.NextId();
  std::string id = resource["id"].get<std::string>();
  c.store.Put(std::move(resource));
  return id;
}

std::optional<Json> LegacyService::Get(Kind kind, const std::string& id) const {
  std::lock_guard lock(mutex_);
  const Json* found = Of(kind).store.Find(id);
  return found ? std::optional<Json>(*found) : std::nullopt;
}

Reply LegacyService::NotFound(const Collection& c, const std::string& id) const {
  return ErrorReply(404, std::string(c.singular) + " " + id + " not found", clock_());
}

Reply LegacyService::BadRequest(const std::string& message) const { return ErrorReply(400, message, clock_()); }

Reply LegacyService::Create(Collection& c, const Call& call) {
  const auto body = CreateBody(call.request.body);
  if (!body) return BadRequest(body.error().message());
  // Non-writable keys are dropped, so a client cannot set id, create_time or a pipeline's state or
  // version.
  Json fields = WritableFields(*body, [&c](const std::string& key) { return IsWritable(c.kind, key); });
  std::lock_guard lock(mutex_);
  // The id is drawn under the lock, so concurrent creates cannot get the same one.
  fields["id"] = c.store.NextId();
  Json resource = Canonical(c.kind, fields);
  c.store.Put(resource);
  return JsonReply(201, resource);
}

Reply LegacyService::Read(const Collection& c, const Call& call) const {
  std::lock_guard lock(mutex_);
  const Json* found = c.store.Find(call.params[0]);
  if (!found) return NotFound(c, call.params[0]);
  // If the stored version is 3, then "?version=3", "latest" and "active" all answer. "?version=2"
  // gives a 404 naming "version 2".
  if (c.kind == Kind::kPipeline) {
    // A version that is a number must be the stored one; the tags name it too.
    if (const auto version = QueryValue(call.query, "version");
        version && *version != "latest" && *version != "active" &&
        *version != std::to_string(found->value("version", 0))) {
      return NotFound(c, call.params[0] + " version " + *version);
    }
  }
  return JsonReply(200, *found);
}

Reply LegacyService::Update(Collection& c, const Call& call) {
  const std::string& id = call.params[0];
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  // An id in the body is allowed only when it equals the path id.
  if (body->contains("id") && body->at("id") != id) return BadRequest("id in the body differs from the path");
  std::lock_guard lock(mutex_);
  Json* found = c.store.Find(id);
  if (!found) return NotFound(c, id);
  Json merged = PatchRecord(*found, *body, [&c](const std::string& key) { return IsWritable(c.kind, key); });
  if (c.kind == Kind::kPipeline) {
    // Pipelines have no update_time key, so an update raises the version instead, from 1 to 2.
    // Other kinds get a new update_time.
    merged["version"] = merged.value("version", 0) + 1;
  } else {
    merged["update_time"] = clock_().FormatRFC3339();
  }
  *found = Canonical(c.kind, merged);
  return JsonReply(200, *found);
}

Reply LegacyService::Delete(Collection& c, const Call& call) {
  std::lock_guard lock(mutex_);
  // Deleting an unknown or already deleted id gives a 404.
  if (!c.store.Erase(call.params[0])) return NotFound(c, call.params[0]);
  return EmptyReply(200);
}

Reply LegacyService::List(const Collection& c, const Call& call) const {
  std::lock_guard lock(mutex_);
  // A query that ListAnswer rejects becomes a 400 with its message.
  auto body = c.store.ListAnswer(call.query, c.path);
  return body ? JsonReply(200, *body) : BadRequest(body.error().message());
}

Reply LegacyService::Switch(const Call& call, const char* target) {
  // force must be present and exactly "true" or "false", but its value changes nothing.
  if (const auto force = QueryValue(call.query, "force"); !force || (*force != "true" && *force != "false")) {
    return BadRequest("force must be true or false");
  }
  std::lock_guard lock(mutex_);
  Json* found = pipelines_.store.Find(call.params[0]);
  if (!found) return NotFound(pipelines_, call.params[0]);
  (*found)["target_state"] = target;
  (*found)["actual_state"] = target;
  // The answer holds only id, version and target_state. Switching leaves the version unchanged.
  Json answer = Json::object();
  answer["id"] = (*found)["id"];
  answer["version"] = (*found)["version"];
  answer["target_state"] = target;
  return JsonReply(200, answer);
}

}  // namespace velquarin::testing
