// URLs and query texts as servers, browsers and the environment hand them
// over: a redirect's Location, the login callback's request target, proxy
// variables. The input is up to four texts separated by NUL bytes: a base, a
// reference, a NO_PROXY list and a URL to plant a password in. No text
// crashes a parser; a parsed URL written out parses to the same text;
// redaction hides exactly the password that parsing finds, and an error
// quoting the URL hides all of it; a password planted where a lenient reader
// finds one shows nowhere; resolving against an absolute base gives an
// absolute URL whose new path has no dot segments; query escaping reverses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/gotext.hpp"
#include "fuzz_support.hpp"
#include "sdk/http/proxy.hpp"
#include "sdk/http/url.hpp"

namespace velquarin::fuzz {
namespace {

using http::Url;

std::string_view NextPart(std::string_view& text) {
  const std::size_t end = text.find('\0');
  const std::string_view part = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return part;
}

bool HasDotSegment(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment == "." || segment == "..") return true;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return false;
}

void WritesBackToItself(const Url& url) {
  const std::string written = url.String();
  const auto again = Url::Parse(written);
  Require(again.has_value(), "a parsed URL written out parses");
  Require(again->String() == written, "a parsed URL written out parses to the same text");
}

// The password is what follows the first ':' of the user information.
// Redaction may also hide what merely looks like user information elsewhere
// in a text, which does no harm, so only URLs with a password are checked.
void RedactsItsPassword(std::string_view text, const Url& url) {
  const std::size_t colon = url.user_info.find(':');
  if (colon == std::string::npos) return;
  const auto parsed = Url::Parse(http::RedactedUrl(text));
  Require(parsed.has_value(), "a redacted URL parses");
  Require(parsed->user_info == url.user_info.substr(0, colon + 1) + "***", "redaction replaces the password alone");
  Require(parsed->host == url.host && parsed->path == url.path && parsed->raw_query == url.raw_query &&
              parsed->fragment == url.fragment,
          "redaction leaves the rest of the URL as it is");
}

// An error text quoting the URL, as libcurl's do, hides from the password to
// the text's last "@", so the password is gone whatever it holds.
void QuotedHidesItsPassword(std::string_view text, const Url& url) {
  const std::size_t colon = url.user_info.find(':');
  if (colon == std::string::npos) return;
  const std::size_t password = text.find("//") + 2 + colon + 1;
  const std::size_t last_at = text.rfind('@');
  Require(last_at >= password + (url.user_info.size() - colon - 1), "the password lies before the text's last '@'");
  const std::string hidden = std::string(text.substr(0, password)) + "***" + std::string(text.substr(last_at));
  Require(http::HideUserInfo(text) == hidden, "a quoted URL shows no more than the user's name");
  const std::string quoted = "proxy '" + std::string(text) + "': refused";
  Require(http::HideUserInfo(quoted) == "proxy '" + hidden + "': refused", "the text around a URL stays");
}

// The password goes in before the first "@" of `url`, when a lenient reader
// takes what precedes it for user information: after a scheme, if any, and
// the slashes or backslashes behind it, nothing ends the host part before
// the "@". Then neither the redacted URL, nor an error of parsing it, nor one
// of using it as a proxy shows the password.
void NeverShowsAPlantedPassword(std::string_view url) {
  constexpr std::string_view kPassword = "Pl4nted-Pw";
  const std::size_t at = url.find('@');
  if (at == std::string_view::npos || url.find(kPassword) != std::string_view::npos) return;
  const std::size_t scheme = http::SchemeLength(url);
  const std::size_t host = url.find_first_not_of("/\\", scheme == 0 ? 0 : scheme + 1);
  if (host > at || url.substr(host, at - host).find_first_of("/\\?#") != std::string_view::npos) return;
  const std::string text = std::string(url.substr(0, at)) + ":" + std::string(kPassword) + std::string(url.substr(at));
  Require(http::RedactedUrl(text).find(kPassword) == std::string::npos, "a redacted URL shows no planted password");
  if (const auto parsed = Url::Parse(text); !parsed) {
    Require(parsed.error().message().find(kPassword) == std::string::npos,
            "an error of parsing shows no planted password");
  }
  http::ProxyEnvironment environment;
  environment.HttpsProxy = text;
  const auto proxy = http::ProxySelector(environment).ProxyFor(*Url::Parse("https://h.example/"));
  if (!proxy) {
    Require(proxy.error().message().find(kPassword) == std::string::npos,
            "an error about a proxy shows no planted password");
  } else {
    Require(proxy->Url.find(kPassword) == std::string::npos, "libcurl is given a proxy's password apart from its URL");
  }
}

void ResolvesCleanly(const Url& base, const Url& ref) {
  if (!base.IsAbs() || base.host.empty()) return;
  const Url resolved = base.ResolveReference(ref);
  Require(resolved.IsAbs(), "a reference resolved against an absolute URL is absolute");
  Require(!ref.scheme.empty() || resolved.scheme == base.scheme, "a relative reference keeps the base's scheme");
  // An empty reference path keeps the base's path as it stands (RFC 3986, 5.2.2).
  const bool keeps_base_path = ref.scheme.empty() && ref.host.empty() && ref.user_info.empty() && ref.path.empty();
  Require(keeps_base_path || !HasDotSegment(resolved.path), "a resolved path has no dot segments");
  WritesBackToItself(resolved);
}

void QueryEscapingReverses(std::string_view text) {
  std::string back;
  Require(core::QueryUnescape(core::QueryEscape(text), back) && back == text, "query escaping reverses");
  std::string unescaped;
  if (core::QueryUnescape(text, unescaped)) {
    Require(core::QueryUnescape(core::QueryEscape(unescaped), back) && back == unescaped,
            "an unescaped text escapes back to itself");
  }
  const std::string segment = core::PathEscape(text);
  Require(segment.find('/') == std::string::npos && segment.find('?') == std::string::npos,
          "an escaped path segment holds no '/' or '?'");
}

}  // namespace
}  // namespace velquarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin;
  using namespace velquarin::fuzz;
  std::string_view rest = Text(data, size);
  const std::string_view base_text = NextPart(rest);
  const std::string_view ref_text = NextPart(rest);
  const std::string_view no_proxy = NextPart(rest);
  const std::string_view planted = NextPart(rest);

  const auto base = http::Url::Parse(base_text);
  const auto ref = http::Url::Parse(ref_text);
  for (const auto& [text, url] : {std::pair{base_text, &base}, std::pair{ref_text, &ref}}) {
    QueryEscapingReverses(text);
    if (!url->has_value()) continue;
    WritesBackToItself(**url);
    RedactsItsPassword(text, **url);
    QuotedHidesItsPassword(text, **url);
    (void)http::RemoveDotSegments((*url)->path);
  }
  if (base && ref) ResolvesCleanly(*base, *ref);
  NeverShowsAPlantedPassword(planted);

  // The proxy variables are read as they come; a target is matched against them.
  const http::ProxySelector selector(http::ProxyEnvironment{
      .HttpProxy = std::string(base_text), .HttpsProxy = std::string(ref_text), .NoProxy = std::string(no_proxy)});
  if (ref) (void)selector.ProxyFor(*ref);
  if (base) (void)selector.ProxyFor(*base);
  return 0;
}
