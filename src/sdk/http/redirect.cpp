#include "sdk/http/redirect.hpp"

#include <array>

namespace velquarin::http {
namespace {

// Headers whose value is a secret of the origin: the bearer token, a secret's
// value on its way to be written, a preview's page token.
constexpr std::array<std::string_view, 3> kCredentialHeaders = {"Authorization", "Velquarin-Plaintext-Base64",
                                                                "Velquarin-Token"};

}  // namespace

bool SameOrigin(const Url& a, const Url& b) {
  // Url::Parse has the scheme in lower case already.
  return a.scheme == b.scheme && Lower(a.Hostname()) == Lower(b.Hostname()) && a.Port() == b.Port();
}

RedirectDecision DecideRedirect(const Request& request, const Url& origin, const Url& target) {
  if (SameOrigin(origin, target)) return {};
  for (const std::string_view name : kCredentialHeaders) {
    if (request.header.Has(name)) return {RedirectAction::Refuse, "the header " + std::string(name)};
  }
  if (!request.body.empty() || request.body_stream) return {RedirectAction::Refuse, "a body"};
  return {RedirectAction::FollowStripped, ""};
}

bool RedirectsAsGet(int status, std::string_view method) {
  if (method == "HEAD") return false;
  if (status == 303) return true;
  return (status == 301 || status == 302) && (method == "POST" || method == "GET");
}

}  // namespace velquarin::http
