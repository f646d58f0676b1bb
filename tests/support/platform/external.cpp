/*
 * Serves the fake platform's routes for outside systems. Each token route checks its request body
 * and asks DataPlaneGrants to issue a grant that carries the whole body under "request". The
 * matching data-plane route checks that grant, then acts on the carried request rather than on its
 * own body. Scan answers from the results that tests set with SetScanResult. Create records
 * resources per connector, except for specifiers that tests marked with FailResource. mutex_
 * guards those three maps, and type translation reads one static table in either direction.
 */
#include "support/platform/external.hpp"

#include <algorithm>

namespace velquarin::testing {
namespace {

// Each token route and its data-plane route pass the same purpose, one to Issue and one to Check.
constexpr const char* kScanPurpose = "scan-resources";
constexpr const char* kCreatePurpose = "create-resources";
constexpr const char* kExternalSubject = "external";
constexpr const char* kSuccess = "SUCCESS";
constexpr const char* kFailure = "FAILURE";

// A specifier's text with its keys in ascending order, whatever order it was written in.
std::string SpecifierKey(const Json& specifier) { return nlohmann::json::parse(specifier.dump()).dump(); }

// The "types" list of a translation request, each looked up in `table`
// (reversed when `reverse`); an unknown type translates to "".
Reply Translate(const Call& call, const std::map<std::string, std::string>& table, bool reverse,
                const core::Time& now) {
  // value() yields a null Json when "types" is absent, so a missing key fails is_array just as a
  // wrong type does.
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object() || !body->value("types", Json()).is_array()) {
    return ErrorReply(400, "request body must hold a list of types", now);
  }
  Json types = Json::array();
  for (const auto& type : body->at("types")) {
    std::string translated;
    // Every table entry is scanned and the last match wins. Reversed, "STRING" matches both "TEXT"
    // and "VARCHAR", and the map orders "VARCHAR" later, so it becomes "VARCHAR". A non-string
    // element never equals an entry.
    for (const auto& [external, internal] : table) {
      if (type == (reverse ? internal : external)) translated = reverse ? external : internal;
    }
    // Unknown types still push a value, so the answer stays index-aligned with the request.
    types.push_back(translated);
  }
  return JsonReply(200, Json{{"types", types}});
}

// The request a data-plane call's grant was issued for; Check has accepted the call.
Json GrantedRequest(const Call& call) { return ParseJson(call.request.body).value_or(Json())["request"]; }

}  // namespace

// grants_ is a reference, so the DataPlaneGrants must outlive this service.
ExternalService::ExternalService(Clock clock, DataPlaneGrants& grants) : clock_(std::move(clock)), grants_(grants) {}

// Token routes need an access token. Each data-plane route needs the grant that its token route
// returned.
void ExternalService::Register(Router& router) {
  const std::string base = kBasePath;
  const auto serve = ServeWith(this);
  router.Add("POST", base + "/scan-resources/token", Credential::kAccessToken, serve(&ExternalService::ScanToken));
  router.Add("POST", base + "/scan-resources", Credential::kDataPlaneGrant, serve(&ExternalService::Scan));
  router.Add("POST", base + "/translate-types-from-external", Credential::kAccessToken,
             serve(&ExternalService::TranslateFromExternal));
  router.Add("POST", base + "/translate-types-to-external", Credential::kAccessToken,
             serve(&ExternalService::TranslateToExternal));
  router.Add("POST", base + "/create-resources/token", Credential::kAccessToken, serve(&ExternalService::CreateToken));
  router.Add("POST", base + "/create-resources", Credential::kDataPlaneGrant, serve(&ExternalService::Create));
}

// A later call for the same connector replaces the earlier list.
void ExternalService::SetScanResult(const std::string& connector, Json resources) {
  std::lock_guard lock(mutex_);
  scan_results_[connector] = std::move(resources);
}

// A later call for the same specifier replaces the message.
void ExternalService::FailResource(const Json& specifier, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[SpecifierKey(specifier)] = std::move(message);
}

// Returns a copy made under the lock, so callers can keep it while Create changes the map.
std::vector<Json> ExternalService::Resources(const std::string& connector) const {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(connector);
  return found == resources_.end() ? std::vector<Json>{} : found->second;
}

// Keys are external names and values internal ones. The function-local static is built once and
// shared by both directions.
const std::map<std::string, std::string>& ExternalService::ExternalToInternalTypes() {
  static const std::map<std::string, std::string> table = {{"BIGINT", "BIGINT"},  {"INT", "INTEGER"},
                                                           {"TEXT", "STRING"},    {"TIMESTAMP", "TIMESTAMP(3)"},
                                                           {"VARCHAR", "STRING"}, {"BOOLEAN", "BOOLEAN"}};
  return table;
}

Reply ExternalService::BadRequest(const std::string& message) const { return ErrorReply(400, message, clock_()); }

Reply ExternalService::ScanToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object() || !body->value("connector", Json()).is_string()) {
    return BadRequest("request body must name a connector");
  }
  // The validated body travels inside the grant, and Scan reads the connector back from it.
  return JsonReply(200, grants_.Issue(kScanPurpose, kExternalSubject, {{"request", *body}}));
}

Reply ExternalService::Scan(const Call& call) const {
  // Check yields a reply only when it refuses the call; otherwise the handler goes on.
  if (auto refusal = grants_.Check(call, kScanPurpose, kExternalSubject, clock_())) return *refusal;
  const std::string connector = GrantedRequest(call).value("connector", "");
  std::lock_guard lock(mutex_);
  const auto found = scan_results_.find(connector);
  // The result is copied under the lock. A connector with no result set answers an empty array.
  const Json resources = found == scan_results_.end() ? Json::array() : found->second;
  return JsonReply(200, Json{{"external_resources", resources}});
}

Reply ExternalService::TranslateFromExternal(const Call& call) const {
  return Translate(call, ExternalToInternalTypes(), /*reverse=*/false, clock_());
}

Reply ExternalService::TranslateToExternal(const Call& call) const {
  return Translate(call, ExternalToInternalTypes(), /*reverse=*/true, clock_());
}

Reply ExternalService::CreateToken(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object() || !body->value("connector", Json()).is_string() ||
      !body->value("external_resources", Json()).is_array()) {
    return BadRequest("request body must name a connector and hold a list of external resources");
  }
  // Every resource is validated before a grant is issued, so Create can index "specifier" without
  // checks.
  for (const auto& resource : body->at("external_resources")) {
    if (!resource.is_object() || !resource.value("specifier", Json()).is_object()) {
      return BadRequest("every external resource needs a specifier");
    }
  }
  return JsonReply(200, grants_.Issue(kCreatePurpose, kExternalSubject, {{"request", *body}}));
}

Reply ExternalService::Create(const Call& call) {
  if (auto refusal = grants_.Check(call, kCreatePurpose, kExternalSubject, clock_())) return *refusal;
  const Json request = GrantedRequest(call);
  std::lock_guard lock(mutex_);
  // operator[] creates the connector's list even when every resource then fails.
  auto& created = resources_[request["connector"].get<std::string>()];
  Json results = Json::array();
  for (const auto& resource : request["external_resources"]) {
    const Json& specifier = resource["specifier"];
    const std::string key = SpecifierKey(specifier);
    // A marked specifier fails each time and is not stored, but a copy stored before it was marked
    // stays.
    if (const auto failure = failures_.find(key); failure != failures_.end()) {
      results.push_back({{"specifier", specifier}, {"result", kFailure}, {"message", failure->second}});
      continue;
    }
    // Resources are deduplicated by specifier text. Creating the same specifier twice reports
    // SUCCESS both times but keeps only the first request's schema_fields and configuration.
    const bool existed = std::any_of(created.begin(), created.end(),
                                     [&](const Json& kept) { return SpecifierKey(kept["specifier"]) == key; });
    if (!existed) created.push_back(resource);
    results.push_back({{"specifier", specifier}, {"result", kSuccess}, {"message", ""}});
  }
  return JsonReply(200, Json{{"results", results}});
}

}  // namespace velquarin::testing
