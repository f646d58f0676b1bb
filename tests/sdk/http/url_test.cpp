// The port a URL reaches: the one its host names, else its scheme's default;
// a URL written out reads back as the same URL.

#include "sdk/http/url.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velquarin::http
