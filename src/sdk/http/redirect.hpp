#pragma once
// What a redirect may take along. A request's body and credentials are meant
// for the origin it was sent to: a redirect that leaves that origin is
// followed only by a request that carries neither, and then without cookies.
// Which method the request goes on with is decided here too.

#include <string>
#include <string_view>

#include "sdk/http/message.hpp"
#include "sdk/http/url.hpp"

namespace velquarin::http {

// Scheme, host and port alike; a port left out is the scheme's own, and host
// names are compared without regard to case.
bool SameOrigin(const Url& a, const Url& b);

enum class RedirectAction {
  Follow,          // the same origin: as it is
  FollowStripped,  // another origin, with nothing to protect: without cookies
  Refuse,          // another origin, with a body or a credential
};

struct RedirectDecision {
  RedirectAction action = RedirectAction::Follow;
  // For Refuse: what the request carries ("a body", "the header Authorization").
  std::string carried;
};

// What to do with `request`, first sent to `origin`, when it is redirected to
// `target`.
RedirectDecision DecideRedirect(const Request& request, const Url& origin, const Url& target);

// Whether a redirect with `status` turns a request of `method` into a GET
// without a body: 303 does for every method but HEAD; 301 and 302 only for
// POST (and GET). An update or a delete goes on as it was, body included, so
// that a moved resource is still changed and never merely read.
bool RedirectsAsGet(int status, std::string_view method);

}  // namespace velquarin::http
