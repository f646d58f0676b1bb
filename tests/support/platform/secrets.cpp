/*
 * Keeps secret records in the shared store and their decoded values in a separate map, both under
 * the service's one mutex. Control-plane routes create, list, read, patch and delete records. A
 * value is written only by a data-plane call whose grant was issued for the write purpose on that
 * secret, and the value comes Base64-encoded in a header rather than in the body. Deleting a
 * secret drops its value too.
 */
#include "support/platform/secrets.hpp"

#include <fmt/format.h>

#include <array>

namespace velquarin::testing {
namespace {

constexpr const char* kWritePurpose = "secret-write";

// Standard Base64 with padding, strictly: nullopt for anything else.
std::optional<std::string> DecodeBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Only whole groups of four characters are accepted; an empty text decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::array<int, 4> sextets{};
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // '=' counts as padding only in the third or fourth place of the last group. An ordinary
      // character after padding fails, and so does '=' anywhere else, since it is not in the
      // alphabet.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        ++padding;
        continue;
      }
      const auto at = kAlphabet.find(c);
      if (padding > 0 || at == std::string_view::npos) return std::nullopt;
      sextets[j] = static_cast<int>(at);
    }
    // Four sextets make 24 bits, of which a group with no padding adds three bytes, one '=' adds
    // two, and two '=' add one.
    const int bits = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
    out += static_cast<char>((bits >> 16) & 0xff);
    if (padding < 2) out += static_cast<char>((bits >> 8) & 0xff);
    if (padding < 1) out += static_cast<char>(bits & 0xff);
  }
  return out;
}

// The text of a string member, "" when absent; nullopt when present but not a string.
std::optional<std::string> TextMember(const Json& body, const char* key) {
  // A missing key becomes "", which callers treat like an empty name or description.
  if (!body.contains(key)) return std::string();
  if (!body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

}  // namespace

SecretService::SecretService(Clock clock, DataPlaneGrants& grants)
    : ResourceService("secret", "sec-", std::move(clock), grants) {}

void SecretService::Register(Router& router) {
  const std::string base = kBasePath;
  const std::string one = base + "/{id}";
  const auto serve = ServeWith(this);
  router.Add("POST", base, Credential::kAccessToken, serve(&SecretService::Create));
  router.Add("GET", base, Credential::kAccessToken, serve(&SecretService::ListStored));
  // Before "{id}": "plaintext" is the data plane's, not a secret's id.
  router.Add("POST", base + "/plaintext", Credential::kDataPlaneGrant, serve(&SecretService::Write));
  router.Add("GET", one, Credential::kAccessToken, serve(&SecretService::ReadStored));
  router.Add("PATCH", one, Credential::kAccessToken, serve(&SecretService::Update));
  router.Add("DELETE", one, Credential::kAccessToken, serve(&SecretService::Delete));
  router.Add("POST", one + "/plaintext/token", Credential::kAccessToken, serve(&SecretService::WriteToken));
}

Json SecretService::Canonical(const Json& fields) const {
  const std::string now = clock_().FormatRFC3339();
  Json secret = Json::object();
  secret["id"] = fields.value("id", "");
  secret["name"] = fields.value("name", "");
  secret["description"] = fields.value("description", "");
  secret["create_time"] = fields.value("create_time", now);
  secret["update_time"] = fields.value("update_time", now);
  return secret;
}

std::string SecretService::Insert(const Json& fields) { return InsertRecord(Canonical(fields), fields); }

std::optional<std::string> SecretService::Value(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(id);
  return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void SecretService::Seed(int count) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) {
    // seeded_ keeps counting across calls, so names continue rather than repeat.
    const int n = ++seeded_;
    // The day of the month cycles through 1 to 28: n=1 gives day 02, n=27 day 28, and n=28 day 01.
    const std::string day = fmt::format("2024-04-{:02}", n % 28 + 1);
    // Ids come from NextId while names come from seeded_, so the two differ when other secrets
    // were added first. Odd n get a description and even n an empty one. The update time carries
    // an offset where the create time has Z.
    store_.Put(Canonical({{"id", store_.NextId()},
                          {"name", Numbered("secret-", static_cast<std::uint64_t>(n))},
                          {"description", n % 2 == 0 ? "" : "credentials of an outside system"},
                          {"create_time", day + "T08:00:00Z"},
                          {"update_time", day + "T08:15:00+02:00"}}));
  }
}

Reply SecretService::Create(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  const auto name = TextMember(*body, "name");
  const auto description = TextMember(*body, "description");
  if (!name || !description) return BadRequest("name and description must be texts");
  // Checked after the type test, so a missing name reaches here as "" and is refused.
  if (name->empty()) return BadRequest("name is required");
  std::lock_guard lock(mutex_);
  // The id is drawn under the lock, so two creates never get the same one, and both times are now.
  Json secret = Canonical({{"id", store_.NextId()}, {"name", *name}, {"description", *description}});
  store_.Put(secret);
  return JsonReply(201, secret);
}

// An empty name or description leaves the stored one as it is.
Reply SecretService::Update(const Call& call) {
  const std::string& id = call.params[0];
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object()) return BadRequest("request body must be a JSON object");
  // Uses the same id rule as PatchStored, but the record is then edited in place without being
  // made canonical again.
  if (body->contains("id") && body->at("id") != id) return BadRequest("id in the body differs from the path");
  const auto name = TextMember(*body, "name");
  const auto description = TextMember(*body, "description");
  if (!name || !description) return BadRequest("name and description must be texts");
  std::lock_guard lock(mutex_);
  Json* found = store_.Find(id);
  if (!found) return NotFound(id);
  if (!name->empty()) (*found)["name"] = *name;
  if (!description->empty()) (*found)["description"] = *description;
  (*found)["update_time"] = clock_().FormatRFC3339();
  return JsonReply(200, *found);
}

Reply SecretService::Delete(const Call& call) {
  // The value map is trimmed inside DeleteStored's lock, and only when the record existed.
  return DeleteStored(call, 204, [this](const std::string& id) { values_.erase(id); });
}

Reply SecretService::WriteToken(const Call& call) { return IssueGrant(call, kWritePurpose); }

// The grant's request text names the secret; the value comes in a header.
Reply SecretService::Write(const Call& call) {
  const auto request = ParseJson(call.request.body);
  // A body that is not a JSON object leaves the id empty, and the grant check decides on that.
  const std::string id = request && request->is_object() ? request->value("resource_id", "") : "";
  if (auto refusal = grants_.Check(call, kWritePurpose, id, clock_())) return *refusal;
  // An empty value arrives as no header at all: the server drops empty ones.
  const auto value = DecodeBase64(call.request.header.Get("Velquarin-Plaintext-Base64"));
  if (!value) return BadRequest("the value is not standard Base64");
  std::lock_guard lock(mutex_);
  // The record is checked after the grant and the decoding, so a valid grant for a secret deleted
  // since gets 404.
  if (!store_.Find(id)) return NotFound(id);
  values_[id] = *value;
  return EmptyReply(204);
}

}  // namespace velquarin::testing
