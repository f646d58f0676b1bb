/*
 * Serves the fake platform's stream routes on top of ResourceService. Create, list, read, update
 * and delete run under the access token. Clear and preview run on the data plane, each reached
 * through a grant issued by its own token route. The store, the per-stream preview text and the
 * clear counts are guarded by mutex_, which the handlers here take before touching them. Create
 * validates the schema form, then adds a new record or, when the name is taken, settles the
 * request by its ensure flags.
 */
#include "support/platform/streams.hpp"

#include <algorithm>

#include "support/platform/stream_records.hpp"

namespace velquarin::testing {
namespace {

// Each purpose is passed both to IssueGrant and to the matching grants_.Check, so a grant is tied
// to one action.
constexpr const char* kClearPurpose = "clear";
constexpr const char* kPreviewPurpose = "preview";

// The schema form a create names in response_schema_v: "v2" for a v2
// schema, "v1alpha2" for the flat one.
std::optional<std::string> SchemaProblem(const Json& body, const Query& query) {
  // An empty array counts as no flat schema.
  const bool flat = body.contains("schema") && body["schema"].is_array() && !body["schema"].empty();
  const bool v2 = body.contains("schema_v2") && body["schema_v2"].is_object();
  // A body with both schemas or with neither is refused.
  if (flat == v2) return "exactly one of schema and schema_v2 is required";
  const std::string want = v2 ? "v2" : "v1alpha2";
  // For example, a schema_v2 body sent with response_schema_v=v1alpha2 gets a 400 from Create.
  if (QueryValue(query, "response_schema_v") != want) return "response_schema_v must be " + want;
  return std::nullopt;
}

bool SameSchema(const Json& stream, const Json& request) {
  // Missing keys read as null on both sides. A v2 stream therefore equals a request only with the
  // same schema_v2 and no flat schema.
  return stream.value("schema", Json()) == request.value("schema", Json()) &&
         stream.value("schema_v2", Json()) == request.value("schema_v2", Json());
}

// Appends to the stream's schema the requested fields it has no field of that
// name for; a flat schema takes the physical ones. True when any was added.
bool AddMissingFields(Json& stream, const Json& request) {
  // Only the request's schema_v2 fields are read, so a request carrying a flat schema adds
  // nothing.
  const Json requested = request.value("schema_v2", Json::object()).value("fields", Json::array());
  const bool v2 = stream.value("schema_v2", Json()).is_object();
  // A reference into the stored record, so appended fields land in the store directly.
  Json& fields = v2 ? stream["schema_v2"]["fields"] : stream["schema"];
  if (!fields.is_array()) fields = Json::array();
  bool added = false;
  for (const Json& field : requested) {
    const std::string name = field.value("name", "");
    const bool known =
        std::any_of(fields.begin(), fields.end(), [&](const Json& have) { return have.value("name", "") == name; });
    // For example, on a flat stream a computed field is skipped, and a new physical field is
    // appended as just its name and type.
    if (known || (!v2 && field.value("kind", "") != "physical")) continue;
    fields.push_back(v2 ? field : Json{{"name", name}, {"type", field.value("type", "")}});
    added = true;
  }
  return added;
}

}  // namespace

StreamService::StreamService(Clock clock, DataPlaneGrants& grants)
    : ResourceService("stream", "stream-", std::move(clock), grants) {}

void StreamService::Register(Router& router) {
  const std::string base = kBasePath;
  // Each single-stream route hangs off the {id} template, whose decoded segment arrives as
  // call.params[0].
  const std::string one = base + "/{id}";
  const auto serve = ServeWith(this);
  router.Add("POST", base, Credential::kAccessToken, serve(&StreamService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&StreamService::ListStored));
  router.Add("GET", one, Credential::kAccessToken, serve(&StreamService::ReadStored));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&StreamService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&StreamService::Delete));
  router.Add("POST", one + "/clear/token", Credential::kAccessToken, serve(&StreamService::ClearToken));
  router.Add("POST", one + "/clear", Credential::kDataPlaneGrant, serve(&StreamService::Clear));
  router.Add("POST", one + "/preview/token", Credential::kAccessToken, serve(&StreamService::PreviewToken));
  router.Add("GET", one + "/preview", Credential::kDataPlaneGrant, serve(&StreamService::Preview));
}

std::string StreamService::Insert(const Json& fields) {
  return InsertRecord(CanonicalStream(fields, clock_()), fields);
}

void StreamService::Seed(int count) {
  std::lock_guard lock(mutex_);
  // seeded_ carries across calls, so a second Seed continues the numbering and names. Ids come
  // from the store's counter.
  for (int i = 0; i < count; ++i) store_.Put(SeedStream(++seeded_, store_.NextId()));
}

// The text is served as-is inside the results wrapper, so it must be a JSON list.
void StreamService::SetPreviewRecords(const std::string& id, std::string records) {
  std::lock_guard lock(mutex_);
  records_[id] = std::move(records);
}

// A stream never cleared counts 0.
int StreamService::Clears(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = clears_.find(id);
  return it == clears_.end() ? 0 : it->second;
}

// Scans every page of the store at the largest page size, and the caller must hold mutex_. Returns
// an empty string when no stream has the name or a page fails.
std::string StreamService::FindByName(const std::string& name) const {
  for (std::string token;;) {
    auto page = store_.List(ResourceStore::kMaxPageSize, token);
    if (!page) return "";
    for (const Json& stream : page->items) {
      if (stream.value("name", "") == name) return stream["id"].get<std::string>();
    }
    if (page->next_page_token.empty()) return "";
    token = page->next_page_token;
  }
}

Reply StreamService::Create(const Call& call) {
  const auto body = CreateBody(call.request.body);
  if (!body) return BadRequest(body.error().message());
  const std::string name = body->at("name").get<std::string>();
  if (auto problem = SchemaProblem(*body, call.query)) return BadRequest(*problem);
  Json fields = WritableFields(*body, IsWritableStreamKey);
  std::lock_guard lock(mutex_);
  if (const std::string existing = FindByName(name); !existing.empty()) {
    // An ensure accepts the stream already there: one allowing evolution
    // after adding the fields it lacks, one allowing an equivalent only when
    // its schema is the requested one. A plain create conflicts.
    Json& stream = *store_.Find(existing);
    if (QueryValue(call.query, "allow_evolution") == "true") {
      // update_time moves only when a field was actually added.
      if (AddMissingFields(stream, fields)) stream["update_time"] = clock_().FormatRFC3339();
      return JsonReply(200, stream);
    }
    if (QueryValue(call.query, "allow_equivalent") == "true") {
      if (SameSchema(stream, fields)) return JsonReply(200, stream);
      return ErrorReply(409, "stream " + name + " already exists with another schema", clock_());
    }
    return ErrorReply(409, "stream " + name + " already exists", clock_());
  }
  // A new stream's id always comes from the store, since id is not a writable key.
  fields["id"] = store_.NextId();
  Json stream = CanonicalStream(fields, clock_());
  store_.Put(stream);
  return JsonReply(201, stream);
}

Reply StreamService::Update(const Call& call) { return PatchStored(call, IsWritableStreamKey, CanonicalStream); }

Reply StreamService::Delete(const Call& call) {
  // Deleting also drops the stream's custom preview text, so none outlives its stream.
  return DeleteStored(call, 200, [this](const std::string& id) { records_.erase(id); });
}

Reply StreamService::ClearToken(const Call& call) { return IssueGrant(call, kClearPurpose); }

Reply StreamService::Clear(const Call& call) {
  const std::string& id = call.params[0];
  // The grant is checked before locking and before the lookup, so a bad grant is refused even for
  // a missing stream.
  if (auto refusal = grants_.Check(call, kClearPurpose, id, clock_())) return *refusal;
  std::lock_guard lock(mutex_);
  if (!store_.Find(id)) return NotFound(id);
  // Clearing stores an empty list, which also replaces the default records.
  records_[id] = "[]";
  ++clears_[id];
  return EmptyReply(200);
}

Reply StreamService::PreviewToken(const Call& call) { return IssueGrant(call, kPreviewPurpose); }

Reply StreamService::Preview(const Call& call) const {
  const std::string& id = call.params[0];
  // Body::kNone applies because the preview is a GET with no request text to compare.
  if (auto refusal = grants_.Check(call, kPreviewPurpose, id, clock_(), DataPlaneGrants::Body::kNone)) {
    return *refusal;
  }
  std::lock_guard lock(mutex_);
  if (!store_.Find(id)) return NotFound(id);
  const auto it = records_.find(id);
  const std::string records = it == records_.end() ? DefaultPreviewRecords() : it->second;
  return Reply{200, "application/json", R"({"results":)" + records + "}", {}};
}

}  // namespace velquarin::testing
