/*
 * Builds text forms: quoted strings, HTTP reason phrases, percent escaping and its reverse, form
 * bodies, canonical header names and durations. The three escapers share Escape and differ only in
 * the bytes they keep and in whether a blank becomes "+". The two unescapers share Unescape in the
 * same way. DurationString writes its text backwards through PrependFraction and PrependInt, then
 * reverses it once.
 */
#include "core/gotext.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace velquarin::core {
namespace {

// Upper-case hex digits, so escapes read "%2F".
constexpr char kHex[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

template <class Keep>
std::string Escape(std::string_view s, Keep keep, bool space_as_plus) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && space_as_plus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool IsPrintRune(char32_t r) {
  // Called only for runes from 0x80 up. C1 controls, the soft hyphen, the line and paragraph
  // separators, U+FFF9 to U+FFFB and the byte order mark count as not printable.
  return !(r < 0xA0 || r == 0xAD || r == 0x2028 || r == 0x2029 || (r >= 0xFFF9 && r <= 0xFFFB) || r == 0xFEFF);
}

bool Unescape(std::string_view s, std::string& out, bool plus_as_space) {
  // On a malformed escape the result is false and `out` keeps what was decoded so far.
  out.clear();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a literal "+" becomes a blank; "%2B" decodes to "+".
    if (s[i] == '+' && plus_as_space) {
      out += ' ';
    } else if (s[i] == '%') {
      // The bounds checks turn a "%" near the end, as in "a%4", into a failure instead of a read
      // past the text.
      const int hi = i + 1 < s.size() ? hex(s[i + 1]) : -1;
      const int lo = i + 2 < s.size() ? hex(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return true;
}

}  // namespace

std::string Quote(std::string_view s) {
  // ASCII goes through the switch: named escapes first, other controls and DEL as lowercase \x
  // hex. Other bytes are decoded as UTF-8.
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const Rune rune = DecodeRune(s, i);
    if (rune.invalid()) {
      // Only the first byte of an invalid sequence is shown.
      out += fmt::format("\\x{:02x}", c);
    } else if (IsPrintRune(rune.value)) {
      out.append(s.substr(i, rune.size));
    } else {
      out += rune.value > 0xFFFF ? fmt::format("\\U{:08x}", static_cast<unsigned>(rune.value))
                                 : fmt::format("\\u{:04x}", static_cast<unsigned>(rune.value));
    }
    i += rune.size;
  }
  out += '"';
  return out;
}

// Codes without a case, such as 306 or 419, give "".
std::string_view StatusText(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

std::string QueryEscape(std::string_view s) { return Escape(s, IsUnreserved, true); }

std::string PathEscape(std::string_view s) {
  // "/" is escaped, so a segment cannot add a path level; a blank becomes "%20".
  return Escape(
      s,
      [](unsigned char c) {
        return IsUnreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
      },
      false);
}

std::string PercentEscape(std::string_view s) { return Escape(s, IsUnreserved, false); }

bool QueryUnescape(std::string_view s, std::string& out) { return Unescape(s, out, true); }

bool PercentUnescape(std::string_view s, std::string& out) { return Unescape(s, out, false); }

std::string FormEncode(const std::map<std::string, std::vector<std::string>>& values) {
  // std::map iterates keys ascending. Each value gives its own pair, and a key with an empty list
  // gives none: {"a":["1","2"],"b c":["x"]} gives "a=1&a=2&b+c=x".
  std::string out;
  for (const auto& [key, list] : values) {
    for (const auto& value : list) {
      if (!out.empty()) out += '&';
      out += QueryEscape(key);
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  // A letter at the start or after "-" is upper-cased and every other letter lower-cased:
  // "x-FOO-bar" becomes "X-Foo-Bar", and "a1B" becomes "A1b".
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

std::string MethodTitle(std::string_view method) {
  std::string out(method);
  // The first character is kept as is: "DELETE" gives "Delete", "get" stays "get".
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

namespace {

// Appends the last `digits` decimal digits of v as a fraction, trailing zeros
// dropped (nothing when they are all zero), and returns the whole part.
std::uint64_t PrependFraction(std::string& reversed, std::uint64_t v, int digits) {
  // Example: v = 1500000 with 6 digits drops five zeros, adds "5" and ".", and returns 1.
  // Reversed, this reads "1.5".
  bool any = false;
  for (int i = 0; i < digits; ++i) {
    const auto digit = static_cast<char>('0' + v % 10);
    any = any || digit != '0';
    if (any) reversed += digit;
    v /= 10;
  }
  if (any) reversed += '.';
  return v;
}

void PrependInt(std::string& reversed, std::uint64_t v) {
  // A do-while, so zero still writes "0", as in "45m0s".
  do {
    reversed += static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
}

}  // namespace

std::string DurationString(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  // The magnitude, also of the most negative value.
  std::uint64_t u = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string reversed;  // built from the end, like the digits themselves
  // Below one second a single unit is picked: 999 gives "999ns", and 1500000 gives "1.5ms".
  if (u < 1'000'000'000) {
    reversed += 's';
    int digits = 6;
    if (u < 1'000) {
      digits = 0;
      reversed += 'n';
    } else if (u < 1'000'000) {
      digits = 3;
      reversed += "\xb5\xc2";  // "µ", reversed with everything else
    } else {
      reversed += 'm';
    }
    u = PrependFraction(reversed, u, digits);
    PrependInt(reversed, u);
  } else {
    // From one second up, seconds carry 9 fraction digits, and minutes and hours are added only
    // while a whole part remains. 3600000000000 ns gives seconds 0, minutes 0 and hours 1, that is
    // "1h0m0s".
    reversed += 's';
    u = PrependFraction(reversed, u, 9);
    PrependInt(reversed, u % 60);
    u /= 60;
    if (u > 0) {
      reversed += 'm';
      PrependInt(reversed, u % 60);
      u /= 60;
      if (u > 0) {
        reversed += 'h';
        PrependInt(reversed, u);
      }
    }
  }
  // Added last, so that it comes first once reversed.
  if (n < 0) reversed += '-';
  return {reversed.rbegin(), reversed.rend()};
}

}  // namespace velquarin::core
