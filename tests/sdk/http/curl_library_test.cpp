// What a libcurl release is given for a proxy's user name and password.

#include "sdk/http/curl_library.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquarin::http {
namespace {

// Releases before 8.8.0 decode %-escapes in a proxy's user name and password,
// later ones take them as they are: each must end up with the text itself.
TEST(ProxyCredential, ReachesEveryReleaseAsTheTextItIs) {
  const std::string text = "a\x01%41:b\n";
  EXPECT_EQ(ProxyCredential(text, 0x075801), "a%01%2541%3Ab%0A");
  EXPECT_EQ(ProxyCredential(text, 0x080701), "a%01%2541%3Ab%0A");
  EXPECT_EQ(ProxyCredential(text, 0x080800), text);
}

}  // namespace
}  // namespace velquarin::http
