#pragma once
// SQL preview sessions of the fake platform: the control plane's token call
// opens a session for the query; the data plane starts it (POST) and hands
// out its pages (GET, the page chosen by the Velquarin-Token header). Each
// page is released some time after the session started; asked for earlier, it
// answers an empty page with the same token, so that clients poll again.
// Stalls and malformed answers come from the failure switches of the route.

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/platform/router.hpp"

namespace velquarin::testing {

struct PreviewPage {
  std::string results = "[]";          // the page's records, as JSON text (numbers kept exactly)
  std::chrono::milliseconds after{0};  // released this long after the session started
};

struct PreviewScript {
  std::vector<PreviewPage> pages;
  // After the last page, empty pages keep coming, each with a next token.
  bool endless = false;
};

class PreviewService {
 public:
  static constexpr const char* kTokensPath = "/v1alpha2/preview/tokens";
  static constexpr const char* kDataPlanePath = "/v1alpha2/sql/preview";

  explicit PreviewService(Clock clock);

  void Register(Router& router);

  // What a query with exactly this SQL text produces; any other query gets
  // three pages of sample records, half a second apart.
  void Script(const std::string& sql, PreviewScript script);
  // The body of each token request received so far, parsed.
  [[nodiscard]] std::vector<Json> TokenRequests() const;

 private:
  struct Session {
    std::string request;  // the data-plane request text
    std::string get_token;
    std::string post_token;
    PreviewScript script;
    std::chrono::steady_clock::time_point started{};
    bool submitted = false;
  };

  Reply Tokens(const Call& call);
  Reply Submit(const Call& call);
  Reply Read(const Call& call);
  // The page that `index` names, or an empty one while it is not released.
  Reply Page(const std::string& id, const Session& session, std::size_t index, int status) const;
  // The session whose token the call carries, or the refusal.
  Session* Find(const Call& call, bool post, std::string& id, Reply& refusal);

  Clock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, PreviewScript> scripts_;  // by SQL text
  std::map<std::string, Session> sessions_;       // by id
  std::vector<Json> token_requests_;
};

// Three pages of sample records, half a second apart.
PreviewScript SamplePreview();

}  // namespace velquarin::testing
