#pragma once
// What every route of the fake platform shares on the wire: JSON replies, the
// platform's generic error body, query and path parameters, bearer tokens.

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "core/time.hpp"
#include "sdk/http/message.hpp"
#include "support/fake_platform.hpp"

namespace velquarin::testing {

using Json = nlohmann::ordered_json;
using Clock = std::function<core::Time()>;
// Query parameters, decoded; a key may repeat.
using Query = std::multimap<std::string, std::string>;

Reply JsonReply(int status, const Json& body);
// A reply without a body and without a Content-Type.
Reply EmptyReply(int status);
// The platform's generic error body: message, request id and time.
Reply ErrorReply(int status, std::string_view message, const core::Time& now);
// 401 with a body that carries no message, so that clients show their own text.
Reply UnauthorizedReply(const core::Time& now);

// A decimal query value; nullopt when malformed.
template <typename Int>
std::optional<Int> ParseDecimal(const std::string& text) {
  Int value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The raw query text (without "?"), decoded.
Query ParseQuery(std::string_view raw);
// The first value of the key, if the query has it.
std::optional<std::string> QueryValue(const Query& query, const std::string& key);
// One escaped path segment, decoded ("a%2Fb" is "a/b"; "+" stays).
std::string UnescapeSegment(std::string_view raw);

// The token of an "Authorization: Bearer <token>" header.
std::optional<std::string> BearerToken(const http::Header& header);

// The body as JSON; nullopt when it is not a JSON document.
std::optional<Json> ParseJson(std::string_view body);

// One key of a resource record, in the record's order.
struct RecordKey {
  std::string_view name;
  bool omit_empty;  // left out when null, "", [] or {}
};
// The keys of `fields` in the record's order; a key it lacks takes
// `default_value(key)`. Keys the record does not know are dropped.
Json CanonicalRecord(const Json& fields, std::span<const RecordKey> keys,
                     const std::function<Json(std::string_view key)>& default_value);

// The body of a create: a JSON object with a non-empty "name"; else the
// message to refuse it with.
core::Result<Json> CreateBody(std::string_view text);
// The keys of a request body that `writable` accepts, in the body's order.
Json WritableFields(const Json& body, const std::function<bool(const std::string&)>& writable);

// `stored` with the writable keys of an update body applied: each replaces
// the stored value, except "properties", whose entries are set one by one
// and removed when null.
Json PatchRecord(Json stored, const Json& patch, const std::function<bool(const std::string&)>& writable);

// Zero-padded numbers keep generated names aligned: Numbered("conn-", 7) is "conn-0007".
std::string Numbered(std::string_view prefix, std::uint64_t n);

}  // namespace velquarin::testing
