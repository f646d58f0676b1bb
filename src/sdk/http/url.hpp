#pragma once
// A parsed URL reference. The path is kept in its escaped form exactly as given,
// so an escaped path segment is never decoded into more segments.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::http {

struct Url {
  std::string scheme;
  std::string opaque;     // "mailto:x" style URLs only
  std::string user_info;  // escaped, without the "@"
  std::string host;       // host or host:port
  std::string path;       // escaped
  std::string raw_query;  // without the "?"
  std::string fragment;
  bool force_query = false;  // a "?" with nothing after it

  // Lenient URL-reference parsing: neither scheme nor host is required.
  static core::Result<Url> Parse(std::string_view text);

  [[nodiscard]] std::string String() const;
  [[nodiscard]] bool IsAbs() const { return !scheme.empty(); }
  // Host without port and without IPv6 brackets.
  [[nodiscard]] std::string Hostname() const;
  // The port the host names, else the scheme's default ("443" for https, "80"
  // for http), else "".
  [[nodiscard]] std::string Port() const;
  // RFC 3986 section 5.2 resolution of ref against this URL.
  [[nodiscard]] Url ResolveReference(const Url& ref) const;
};

// The length of the scheme the text begins with, up to its ":", else 0.
std::size_t SchemeLength(std::string_view text);

// The text with its ASCII letters in lower case.
std::string Lower(std::string_view text);

// The URL text with the password of its user information, if any, written as
// "***"; a text that does not parse is shown as HideUserInfo shows it.
std::string RedactedUrl(std::string_view text);

// The text with everything between its first "//" and its last "@" written as
// "***", after a user name that a ":" ends. This is how an error shows a URL
// that may not parse, alone or quoted inside a longer text (libcurl's): a
// password holding "@", "/" or a blank is hidden whole.
std::string HideUserInfo(std::string_view text);

// RFC 3986 "remove dot segments" on an escaped path.
std::string RemoveDotSegments(std::string_view path);

}  // namespace velquarin::http
