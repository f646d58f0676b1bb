#include "sdk/http/url.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "core/gotext.hpp"

namespace velquarin::http {
namespace {

// [from, to) of a text.
using Span = std::pair<std::size_t, std::size_t>;

bool IsSchemeChar(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// What an error about a URL that may not parse hides: everything between
// "//" and the last "@", which may be user information with an unescaped "/",
// "?" or "#" in its password, after the user's name when a ":" ends it.
std::optional<Span> HiddenSpan(std::string_view text) {
  const auto start = text.find("//");
  const auto at = text.rfind('@');
  if (start == std::string_view::npos || at == std::string_view::npos || at < start + 2) return std::nullopt;
  const auto colon = text.substr(start + 2, at - start - 2).find(':');
  return Span{colon == std::string_view::npos ? start + 2 : start + 2 + colon + 1, at};
}

// What a lenient reader may take for user information: the text before the
// last "@" of the part that names the host, which starts after the scheme,
// if any, and every "/" or "\" behind it, and ends at the next "/", "\", "?"
// or "#". Readers differ on "http:host", "http:///host" and "http:\\host",
// and on whether "alice:" begins a scheme or a user name, so all of it is
// hidden there; only the ordinary "//" keeps the user's name before a ":".
std::optional<Span> LenientUserInfo(std::string_view text) {
  const std::size_t scheme = SchemeLength(text);
  const std::size_t scheme_end = scheme == 0 ? 0 : scheme + 1;
  const auto start = text.find_first_not_of("/\\", scheme_end);
  if (start == std::string_view::npos) return std::nullopt;
  const auto end = std::min(text.find_first_of("/\\?#", start), text.size());
  const auto at = text.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const auto colon = text.substr(start, at).find(':');
  const bool ordinary = text.substr(scheme_end, start - scheme_end) == "//";
  return Span{ordinary && colon != std::string_view::npos ? start + colon + 1 : start, start + at};
}

// The text with each span written as "***"; spans that overlap are hidden as one.
std::string Hide(std::string_view text, std::initializer_list<std::optional<Span>> spans) {
  std::vector<Span> hidden;
  for (const auto& span : spans) {
    if (span) hidden.push_back(*span);
  }
  std::sort(hidden.begin(), hidden.end());
  std::string shown;
  std::size_t done = 0;
  for (std::size_t i = 0; i < hidden.size();) {
    auto [from, to] = hidden[i];
    for (++i; i < hidden.size() && hidden[i].first <= to; ++i) to = std::max(to, hidden[i].second);
    shown.append(text.substr(done, from - done)).append("***");
    done = to;
  }
  return shown.append(text.substr(done));
}

// A URL that does not parse, as an error shows it.
std::string RedactedUnparsed(std::string_view text) { return Hide(text, {HiddenSpan(text), LenientUserInfo(text)}); }

core::Error ParseError(std::string_view text, std::string_view reason) {
  return core::Error(fmt::format("parse {}: {}", core::Quote(RedactedUnparsed(text)), reason));
}

// The port text of an error, unless it lies in what the error hides.
std::string ShownPort(std::string_view text, std::string_view port) {
  const auto at = static_cast<std::size_t>(port.data() - text.data());
  for (const auto& hidden : {HiddenSpan(text), LenientUserInfo(text)}) {
    if (hidden && at < hidden->second && at + port.size() > hidden->first) return ":***";
  }
  return std::string(port);
}

}  // namespace

core::Result<Url> Url::Parse(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return std::unexpected(ParseError(text, "net/url: invalid control character in URL"));
    }
  }
  Url u;
  std::string_view rest = text;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    u.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // Scheme: letters first, then letters, digits, "+-."; ends at the first ":".
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == ':') {
      if (i == 0) return std::unexpected(ParseError(text, "missing protocol scheme"));
      u.scheme = Lower(rest.substr(0, i));
      rest = rest.substr(i + 1);
      break;
    }
    if (!IsSchemeChar(c, i == 0)) break;
  }
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    u.raw_query = std::string(rest.substr(q + 1));
    u.force_query = u.raw_query.empty();
    rest = rest.substr(0, q);
  }
  if (!rest.starts_with('/') && !u.scheme.empty()) {
    u.opaque = std::string(rest);
    return u;
  }
  if (!rest.starts_with('/') && u.scheme.empty()) {
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos && colon < rest.find('/')) {
      return std::unexpected(ParseError(text, "first path segment in URL cannot contain colon"));
    }
  }
  if (rest.starts_with("//")) {
    std::string_view authority = rest.substr(2);
    const auto slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view{} : authority.substr(slash);
    authority = authority.substr(0, slash);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      u.user_info = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    // A port, when present, must be digits only.
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
      const std::string_view port = authority.substr(colon + 1);
      for (char c : port) {
        if (c < '0' || c > '9') {
          return std::unexpected(ParseError(
              text, fmt::format("invalid port {} after host", core::Quote(ShownPort(text, authority.substr(colon))))));
        }
      }
    }
    u.host = std::string(authority);
  }
  u.path = std::string(rest);
  return u;
}

std::string Url::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ':';
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (!scheme.empty() || !host.empty() || !user_info.empty()) {
      if (!host.empty() || !path.empty() || !user_info.empty()) out += "//";
      if (!user_info.empty()) out += user_info + '@';
      out += host;
    } else if (path.starts_with("//")) {
      out += "//";  // an empty authority, or the path would be read back as one
    }
    if (!path.empty() && path[0] != '/' && !host.empty()) out += '/';
    out += path;
  }
  if (force_query || !raw_query.empty()) out += '?' + raw_query;
  if (!fragment.empty()) out += '#' + fragment;
  return out;
}

std::string Url::Hostname() const {
  std::string_view h = host;
  if (h.starts_with('[')) {
    const auto end = h.find(']');
    return std::string(h.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  return std::string(h.substr(0, h.find(':')));
}

std::string Url::Port() const {
  const auto bracket = host.rfind(']');
  const auto colon = host.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket) && colon + 1 < host.size()) {
    return host.substr(colon + 1);
  }
  if (scheme == "https") return "443";
  if (scheme == "http") return "80";
  return "";
}

std::size_t SchemeLength(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':') return i;
    if (!IsSchemeChar(text[i], i == 0)) return 0;
  }
  return 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string HideUserInfo(std::string_view text) { return Hide(text, {HiddenSpan(text)}); }

std::string RedactedUrl(std::string_view text) {
  const auto parsed = Url::Parse(text);
  if (!parsed) return RedactedUnparsed(text);
  if (parsed->user_info.empty()) return Hide(text, {LenientUserInfo(text)});
  // The ordinary form: the user's name stays, the password after its ":" goes.
  const auto start = text.find("//");
  const auto authority_end = std::min(text.find_first_of("/?#", start + 2), text.size());
  const std::string_view authority = text.substr(start + 2, authority_end - start - 2);
  const auto at = authority.rfind('@');
  const auto colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(text);
  return Hide(text, {Span{start + 2 + colon + 1, start + 2 + at}});
}

std::string RemoveDotSegments(std::string_view path) {
  if (path.empty()) return {};
  std::vector<std::string_view> out;
  std::size_t start = path[0] == '/' ? 1 : 0;
  bool trailing = false;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view seg = path.substr(start, end - start);
    trailing = false;
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.push_back(seg);
    }
    start = end + 1;
  }
  std::string result = path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailing && !result.ends_with('/')) result += '/';
  return result;
}

Url Url::ResolveReference(const Url& ref) const {
  Url u = ref;
  if (ref.scheme.empty()) u.scheme = scheme;
  if (!ref.scheme.empty() || !ref.host.empty() || !ref.user_info.empty()) {
    u.path = RemoveDotSegments(ref.path);
    return u;
  }
  if (!ref.opaque.empty()) return u;
  u.user_info = user_info;
  u.host = host;
  if (ref.path.empty()) {
    u.path = path;
    if (ref.raw_query.empty() && !ref.force_query) {
      u.raw_query = raw_query;
      u.force_query = force_query;
    }
    return u;
  }
  if (ref.path.starts_with('/')) {
    u.path = RemoveDotSegments(ref.path);
  } else {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? (host.empty() ? "" : "/") : path.substr(0, slash + 1);
    u.path = RemoveDotSegments(dir + ref.path);
  }
  return u;
}

}  // namespace velquarin::http
