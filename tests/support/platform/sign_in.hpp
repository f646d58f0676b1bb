#pragma once
// The user's side of a login against the fake platform: the browser opens the
// authorization URL, the user signs in, and the redirect carries the code and
// the state that the web application would show for pasting.

#include <string>
#include <string_view>

#include <httplib.h>

#include "support/platform/wire.hpp"

namespace velquarin::testing {

struct SignIn {
  int status = 0;        // 302 when a code was issued
  std::string location;  // the redirect target
  std::string code;
  std::string state;
};

// Sends the authorization URL's query to the fake at `port` (whatever host the
// URL names) without following the redirect.
inline SignIn SignInAt(int port, std::string_view authorizationUrl) {
  const auto mark = authorizationUrl.find('?');
  const std::string query = mark == std::string_view::npos ? "" : std::string(authorizationUrl.substr(mark + 1));
  httplib::Client browser("127.0.0.1", port);
  browser.set_url_encode(false);
  SignIn result;
  const auto answer = browser.Get("/authorize?" + query);
  if (!answer) return result;
  result.status = answer->status;
  result.location = answer->get_header_value("Location");
  const auto redirect_mark = result.location.find('?');
  if (redirect_mark != std::string::npos) {
    const Query redirect = ParseQuery(std::string_view(result.location).substr(redirect_mark + 1));
    result.code = QueryValue(redirect, "code").value_or("");
    result.state = QueryValue(redirect, "state").value_or("");
  }
  return result;
}

}  // namespace velquarin::testing
