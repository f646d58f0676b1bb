// The port a URL reaches: the one its host names, else its scheme's default;
// a URL written out reads back as the same URL; a password never shows in a
// text that quotes its URL.

#include "sdk/http/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquarin::http {
namespace {

TEST(Url, PortIsTheHostsElseTheSchemesDefault) {
  struct Case {
    const char* url;
    const char* port;
  };
  const Case cases[] = {
      {"https://h.example/", "443"},  {"HTTPS://h.example/", "443"},
      {"http://h.example/", "80"},    {"http://h.example:8080/", "8080"},
      {"https://h.example:/", "443"}, {"http://[::1]/", "80"},
      {"http://[::1]:9/", "9"},       {"ftp://h.example/", ""},
      {"ftp://h.example:21/", "21"},  {"/relative", ""},
  };
  for (const Case& c : cases) {
    const auto url = Url::Parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->Port(), c.port) << c.url;
  }
}

TEST(Url, WrittenOutReadsBackAsTheSameUrl) {
  struct Case {
    const char* url;
    const char* written;
  };
  const Case cases[] = {
      {"https://u:p@h.example:8443/a/b?q=1#f", "https://u:p@h.example:8443/a/b?q=1#f"},
      {"HTTP://h.example", "http://h.example"},
      {"http://h.example//a", "http://h.example//a"},
      {"http:///a", "http:///a"},
      {"mailto:someone@h.example", "mailto:someone@h.example"},
      {"/a?", "/a?"},
      // Without an authority a path that starts with "//" keeps an empty one
      // in front of it, or it would be read back as a host.
      {"////h.example/a", "////h.example/a"},
      {"///a", "/a"},
  };
  for (const Case& c : cases) {
    const auto url = Url::Parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->String(), c.written) << c.url;
    const auto back = Url::Parse(url->String());
    ASSERT_TRUE(back) << c.url;
    EXPECT_EQ(back->host, url->host) << c.url;
    EXPECT_EQ(back->path, url->path) << c.url;
    EXPECT_EQ(back->String(), url->String()) << c.url;
  }
}

// Everything between "//" and the last "@" is hidden, wherever the URL
// stands in the text and whatever its password holds.
TEST(HideUserInfo, HidesAllBetweenTheSlashesAndTheLastAt) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"a URL alone", "http://alice:pw@proxy.example:3128", "http://alice:***@proxy.example:3128"},
      {"quoted in a longer text", "Unsupported proxy syntax in 'http://alice:p@ssw0rd@proxy.example:3128'",
       "Unsupported proxy syntax in 'http://alice:***@proxy.example:3128'"},
      {"blank in the password", "in 'socks5://alice:p ss@proxy.example:1080': bad",
       "in 'socks5://alice:***@proxy.example:1080': bad"},
      {"slash, query and fragment marks in the password", "\"http://a:S/E?K#R@host/x\"", "\"http://a:***@host/x\""},
      {"quote in the password", "'http://a:p'w@host'", "'http://a:***@host'"},
      {"empty host", "'http://alice:pw@:3128'", "'http://alice:***@:3128'"},
      {"user alone: hidden too", "'http://token@proxy.example'", "'http://***@proxy.example'"},
      {"empty password", "http://alice:@host", "http://alice:***@host"},
      {"no user information", "Could not resolve host: http://host/a", "Could not resolve host: http://host/a"},
      {"@ only before the slashes", "alice@example said http://host/", "alice@example said http://host/"},
      {"no URL", "Couldn't connect to server", "Couldn't connect to server"},
      {"@ in the path: hidden up to it", "http://host/a@b", "http://***@b"},
      {"no scheme", "//u:p@host", "//u:***@host"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HideUserInfo(c.text), c.shown) << c.name;
}

// Wherever a lenient reader would find user information, before an "@" in
// the part that names the host, none of it shows: the ordinary form keeps the
// user's name, the forms that readers take differently hide all of it.
TEST(RedactedUrl, HidesUserInformationWhereverALenientReaderSeesIt) {
  struct Case {
    const char* name;
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"ordinary", "http://alice:PW@host/x", "http://alice:***@host/x"},
      {"no scheme, the user read as one", "alice:PW@127.0.0.1:9", "alice:***@127.0.0.1:9"},
      {"no slashes", "http:alice:PW@127.0.0.1:9", "http:***@127.0.0.1:9"},
      {"backslashes", "http:\\\\alice:PW@host/x", "http:\\\\***@host/x"},
      {"three slashes", "http:///alice:PW@x/", "http:///***@x/"},
      {"one slash", "http:/alice:PW@x/", "http:/***@x/"},
      {"a backslash inside the authority", "http://alice:P\\W@host/", "http://alice:***@host/"},
      {"a query after the host", "alice:PW@127.0.0.1:9?page_size=50", "alice:***@127.0.0.1:9?page_size=50"},
      {"a user alone in an odd form", "http:token@host/", "http:***@host/"},
      {"no scheme, that does not parse", "1lice:PW@127.0.0.1:9", "***@127.0.0.1:9"},
      {"no slashes, that does not parse", "http:alice:PW@host\x01", "http:***@host\x01"},
      {"@ only in the path", "http:host/a:b@c", "http:host/a:b@c"},
      {"@ only in the query", "http:host?u=a:b@c", "http:host?u=a:b@c"},
      {"no @", "http:alice:x", "http:alice:x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RedactedUrl(c.url), c.shown) << c.name;
    EXPECT_EQ(RedactedUrl(c.url).find("PW"), std::string::npos) << c.name;
  }
}

// An error of parsing quotes the text as RedactedUrl shows it, its port too
// when that may be a password's.
TEST(Url, AParseErrorShowsNoPassword) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1lice:PW@127.0.0.1:9", R"(parse "***@127.0.0.1:9": first path segment in URL cannot contain colon)"},
      {"http://alice:PW/x@host:8080", R"(parse "http://alice:***@host:8080": invalid port ":***" after host)"},
      {"http://alice:PW@host:x1", R"(parse "http://alice:***@host:x1": invalid port ":x1" after host)"},
      {"http:alice:PW@host\n", R"(parse "http:***@host\n": net/url: invalid control character in URL)"},
  };
  for (const Case& c : cases) {
    const auto parsed = Url::Parse(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.error);
  }
}

}  // namespace
}  // namespace velquarin::http
