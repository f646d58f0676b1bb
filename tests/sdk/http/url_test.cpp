// The port a URL reaches: the one its host names, else its scheme's default.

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

}  // namespace
}  // namespace velquarin::http
