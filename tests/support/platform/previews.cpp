/*
 * Fakes SQL preview sessions. Tokens records the request and creates a numbered session holding
 * scripted or sample pages, then answers with the data-plane request text and separate get and
 * post tokens. Submit, a POST carrying the post token and exactly that text, starts the session
 * clock and answers with page 0. Read, a GET carrying the get token, serves the page named by the
 * Velquarin-Token page token. A page is released only once its delay since the start has passed;
 * until then the reply repeats the same next_token so the client polls again.
 */
#include "support/platform/previews.hpp"

#include <charconv>

namespace velquarin::testing {
namespace {

constexpr std::string_view kPageTokenPrefix = "page-";

// Page tokens name the session and the index of the page they ask for.
std::string PageToken(const std::string& id, std::size_t index) {
  return std::string(kPageTokenPrefix) + std::to_string(index) + "-" + id;
}

// Only the prefix, then a decimal index, then exactly "-" and this session's id are accepted, so a
// token minted for another session, or one with trailing text, fails.
bool ParsePageToken(std::string_view token, const std::string& id, std::size_t& index) {
  if (!token.starts_with(kPageTokenPrefix)) return false;
  token.remove_prefix(kPageTokenPrefix.size());
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
  return ec == std::errc() && std::string_view(end, token.data() + token.size()) == "-" + id;
}

}  // namespace

// Three pages of three rows each, released at 0, 500 and 1000 ms. The rows carry large order ids
// and item names containing <, > and &.
PreviewScript SamplePreview() {
  PreviewScript script;
  for (int page = 0; page < 3; ++page) {
    std::string results = "[";
    for (int i = 1; i <= 3; ++i) {
      // n runs from 1 to 9 across the pages. For page 1 and i 2, n is 5, so the price is 5.5 and
      // paid is false.
      const int n = page * 3 + i;
      if (i > 1) results += ",";
      results += R"({"order_id":)" + std::to_string(9007199254740990 + n) + R"(,"item":"item <)" + std::to_string(n) +
                 R"(> & co","price":)" + std::to_string(n) + R"(.5,"paid":)" + (n % 2 == 0 ? "true" : "false") + "}";
    }
    script.pages.push_back({results + "]", std::chrono::milliseconds(500 * page)});
  }
  return script;
}

PreviewService::PreviewService(Clock clock) : clock_(std::move(clock)) {}

void PreviewService::Register(Router& router) {
  const auto serve = ServeWith(this);
  router.Add("POST", kTokensPath, Credential::kAccessToken, serve(&PreviewService::Tokens));
  router.Add("POST", kDataPlanePath, Credential::kDataPlaneGrant, serve(&PreviewService::Submit));
  router.Add("GET", kDataPlanePath, Credential::kDataPlaneGrant, serve(&PreviewService::Read));
}

void PreviewService::Script(const std::string& sql, PreviewScript script) {
  std::lock_guard lock(mutex_);
  scripts_[sql] = std::move(script);
}

std::vector<Json> PreviewService::TokenRequests() const {
  std::lock_guard lock(mutex_);
  return token_requests_;
}

Reply PreviewService::Tokens(const Call& call) {
  const auto body = ParseJson(call.request.body);
  if (!body || !body->is_object() || !body->value("sql", Json()).is_string()) {
    return ErrorReply(400, "request body must be a JSON object with the sql", clock_());
  }
  const std::string sql = body->at("sql").get<std::string>();
  if (sql.empty()) return ErrorReply(400, "sql is required", clock_());
  std::lock_guard lock(mutex_);
  token_requests_.push_back(*body);
  // Ids follow the count of sessions, and no session is ever removed here, so each id is new.
  const std::string id = Numbered("preview-", sessions_.size() + 1);
  Session session;
  session.request = Json{{"preview", id}, {"sql", sql}}.dump();
  session.get_token = "get-token-" + id;
  session.post_token = "post-token-" + id;
  const auto scripted = scripts_.find(sql);
  // A script registered for this exact sql text is copied into the session; otherwise the session
  // gets the sample.
  session.script = scripted != scripts_.end() ? scripted->second : SamplePreview();
  Json answer = {
      {"data_plane_request", session.request}, {"get_token", session.get_token}, {"post_token", session.post_token}};
  sessions_.emplace(id, std::move(session));
  return JsonReply(200, answer);
}

// Searches linearly for the session whose post or get token equals the bearer token. For a POST
// the body must also equal the session's request text exactly. When no token matches, the answer
// is 401.
PreviewService::Session* PreviewService::Find(const Call& call, bool post, std::string& id, Reply& refusal) {
  const auto token = BearerToken(call.request.header).value_or("");
  for (auto& [key, session] : sessions_) {
    if (token != (post ? session.post_token : session.get_token)) continue;
    if (post && call.request.body != session.request) {
      refusal = ErrorReply(400, "request does not match its token", clock_());
      return nullptr;
    }
    id = key;
    return &session;
  }
  refusal = UnauthorizedReply(clock_());
  return nullptr;
}

Reply PreviewService::Submit(const Call& call) {
  std::lock_guard lock(mutex_);
  std::string id;
  Reply refusal;
  Session* session = Find(call, /*post=*/true, id, refusal);
  if (session == nullptr) return refusal;
  // A session can start only once, so a second submit gives 409.
  if (session->submitted) return ErrorReply(409, "preview " + id + " was already started", clock_());
  session->submitted = true;
  session->started = std::chrono::steady_clock::now();
  return Page(id, *session, 0, 201);
}

Reply PreviewService::Read(const Call& call) {
  std::lock_guard lock(mutex_);
  std::string id;
  Reply refusal;
  const Session* session = Find(call, /*post=*/false, id, refusal);
  if (session == nullptr) return refusal;
  // A page read may not come before the submit, and its body must be empty.
  if (!call.request.body.empty()) return ErrorReply(400, "a page request has no body", clock_());
  if (!session->submitted) return ErrorReply(409, "preview " + id + " was not started", clock_());
  std::size_t index = 0;
  if (!ParsePageToken(call.request.header.Get("Velquarin-Token"), id, index)) {
    return ErrorReply(400, "invalid page token", clock_());
  }
  return Page(id, *session, index, 200);
}

// A page is released when its index is in range and its delay since the start has passed.
// next_token is written while pages remain or the script is endless. With three pages, releasing
// index 2 makes next 3, so the token is left out unless endless. An index past the end is never
// released and, when endless, keeps getting the same token back.
Reply PreviewService::Page(const std::string& id, const Session& session, std::size_t index, int status) const {
  const auto& pages = session.script.pages;
  const bool released =
      index < pages.size() && std::chrono::steady_clock::now() >= session.started + pages[index].after;
  std::string body = R"({"id":)" + Json(id).dump();
  std::size_t next = index;
  if (released) {
    body += R"(,"results":)" + pages[index].results;
    next = index + 1;
  }
  if (next < pages.size() || session.script.endless) body += R"(,"next_token":)" + Json(PageToken(id, next)).dump();
  body += "}";
  return Reply{status, "application/json", body, {}};
}

}  // namespace velquarin::testing
