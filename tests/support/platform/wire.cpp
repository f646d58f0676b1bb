/*
 * Builds the fake platform's replies and reads its requests, leaning on cpp-httplib for query and
 * URL decoding and on nlohmann JSON for bodies. Error and unauthorized replies each take a fresh
 * request id from one process-wide counter. Resource records take a fixed key order in
 * CanonicalRecord, and updates merge through PatchRecord under the caller's writable predicate.
 */
#include "support/platform/wire.hpp"

#include <atomic>

#include <fmt/format.h>
#include <httplib.h>

namespace velquarin::testing {
namespace {

std::string NextRequestId() {
  // Atomic so that concurrent handlers never share an id; the pre-increment makes the first id
  // "req-0001".
  static std::atomic<std::uint64_t> counter{0};
  return Numbered("req-", ++counter);
}

}  // namespace

Reply JsonReply(int status, const Json& body) {
  // Compact output (indent -1); invalid UTF-8 in a string is replaced instead of making dump
  // throw.
  return Reply{status, "application/json", body.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

Reply EmptyReply(int status) { return Reply{status, "", "", {}}; }

Reply ErrorReply(int status, std::string_view message, const core::Time& now) {
  Json body;
  body["message"] = message;
  body["request_id"] = NextRequestId();
  body["time"] = now.FormatRFC3339();
  return JsonReply(status, body);
}

Reply UnauthorizedReply(const core::Time& now) {
  Json body;
  body["error"] = "unauthorized";
  body["request_id"] = NextRequestId();
  body["time"] = now.FormatRFC3339();
  return JsonReply(401, body);
}

Query ParseQuery(std::string_view raw) {
  httplib::Params params;
  httplib::detail::parse_query_text(std::string(raw), params);
  return Query(params.begin(), params.end());
}

std::optional<std::string> QueryValue(const Query& query, const std::string& key) {
  const auto it = query.find(key);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::string UnescapeSegment(std::string_view raw) { return httplib::detail::decode_url(std::string(raw), false); }

std::optional<std::string> BearerToken(const http::Header& header) {
  constexpr std::string_view kScheme = "Bearer ";
  const std::string value = header.Get("Authorization");
  // The scheme match is case-sensitive and needs the space, so "bearer x" or a bare "Bearer" gives
  // nullopt.
  if (!value.starts_with(kScheme)) return std::nullopt;
  return value.substr(kScheme.size());
}

std::optional<Json> ParseJson(std::string_view body) {
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

Json CanonicalRecord(const Json& fields, std::span<const RecordKey> keys,
                     const std::function<Json(std::string_view key)>& default_value) {
  const auto empty = [](const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return value.empty();
    // Numbers and booleans are never empty, so 0 and false survive omit_empty.
    return false;
  };
  Json record = Json::object();
  for (const auto& key : keys) {
    const std::string name(key.name);
    // Example: keys {id, description with omit_empty} and fields {"description": ""} give {"id":
    // default_value("id")}.
    Json value = fields.contains(name) ? fields.at(name) : default_value(key.name);
    if (key.omit_empty && empty(value)) continue;
    record[name] = std::move(value);
  }
  return record;
}

core::Result<Json> CreateBody(std::string_view text) {
  auto body = ParseJson(text);
  if (!body || !body->is_object()) return core::Fail("request body must be a JSON object");
  // An absent name reads as null, so a missing, numeric or empty name all fail with the same
  // message.
  const Json name = body->value("name", Json());
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) return core::Fail("name is required");
  return std::move(*body);
}

Json WritableFields(const Json& body, const std::function<bool(const std::string&)>& writable) {
  Json fields = Json::object();
  for (const auto& [key, value] : body.items()) {
    if (writable(key)) fields[key] = value;
  }
  return fields;
}

Json PatchRecord(Json stored, const Json& patch, const std::function<bool(const std::string&)>& writable) {
  for (const auto& [key, value] : patch.items()) {
    if (!writable(key)) continue;
    // A "properties" value that is not an object falls to the else branch and replaces the stored
    // one whole.
    if (key == "properties" && value.is_object()) {
      Json& properties = stored["properties"];
      if (!properties.is_object()) properties = Json::object();
      for (const auto& [name, v] : value.items()) {
        // Example: stored properties {a:1, b:2} patched with {a:null, c:3} become {b:2, c:3}.
        if (v.is_null()) {
          properties.erase(name);
        } else {
          properties[name] = v;
        }
      }
    } else {
      stored[key] = value;
    }
  }
  return stored;
}

// Four digits is only a minimum width: Numbered("req-", 12345) is "req-12345".
std::string Numbered(std::string_view prefix, std::uint64_t n) { return fmt::format("{}{:04}", prefix, n); }

}  // namespace velquarin::testing
