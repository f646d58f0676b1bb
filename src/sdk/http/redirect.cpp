#include "sdk/http/redirect.hpp"

#include <array>
#include <cctype>

namespace velquarin::http {
namespace {

// Headers whose value is a secret of the origin: the bearer token, a secret's
// value on its way to be written, a preview's page token.
constexpr std::array<std::string_view, 3> kCredentialHeaders = {"Authorization", "Velquarin-Plaintext-Base64",
                                                                "Velquarin-Token"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Port(const Url& url) {
  std::string_view host = url.host;
  if (const auto bracket = host.rfind(']'); bracket != std::string_view::npos) host.remove_prefix(bracket + 1);
  const auto colon = host.rfind(':');
  const std::string_view port = colon == std::string_view::npos ? std::string_view{} : host.substr(colon + 1);
  if (!port.empty()) return std::string(port);
  if (url.scheme == "http") return "80";
  if (url.scheme == "https") return "443";
  return "";
}

}  // namespace

bool SameOrigin(const Url& a, const Url& b) {
  return Lower(a.scheme) == Lower(b.scheme) && Lower(a.Hostname()) == Lower(b.Hostname()) && Port(a) == Port(b);
}

RedirectDecision DecideRedirect(const Request& request, const Url& origin, const Url& target) {
  if (SameOrigin(origin, target)) return {};
  for (const std::string_view name : kCredentialHeaders) {
    if (request.header.Has(name)) return {RedirectAction::Refuse, "the header " + std::string(name)};
  }
  if (!request.body.empty() || request.body_stream) return {RedirectAction::Refuse, "a body"};
  return {RedirectAction::FollowStripped, ""};
}

}  // namespace velquarin::http
