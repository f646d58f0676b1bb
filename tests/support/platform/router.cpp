/*
 * Splits each request path into segments and tries the routes in the order they were added. The
 * first route with the same method and matching segments wins, and anything else gets a 404. The
 * chosen route's failure switch is taken first, by method and pattern, and may delay, replace or
 * garble the answer around the credential check and the handler.
 */
#include "support/platform/router.hpp"

#include <ranges>

namespace velquarin::testing {
namespace {

std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> segments;
  // "/v1/x" yields "", "v1" and "x". A trailing slash adds an empty last segment, so such a path
  // matches no shorter pattern.
  for (const auto part : std::views::split(path, '/')) segments.emplace_back(part.begin(), part.end());
  return segments;
}

// "{}" is too short and stays a literal segment.
bool IsParam(std::string_view segment) { return segment.size() > 2 && segment.front() == '{' && segment.back() == '}'; }

}  // namespace

Router::Router(Clock clock, AccessCheck access, FaultSwitches& faults)
    : clock_(std::move(clock)), access_(std::move(access)), faults_(faults) {}

void Router::Add(std::string method, std::string pattern, Credential credential, RouteHandler handler) {
  Route route{std::move(method), std::move(pattern), {}, credential, std::move(handler)};
  for (const auto segment : Split(route.pattern)) route.segments.emplace_back(segment);
  routes_.push_back(std::move(route));
}

bool Router::Match(const Route& route, const std::vector<std::string_view>& segments,
                   std::vector<std::string>& params) {
  if (route.segments.size() != segments.size()) return false;
  params.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (IsParam(route.segments[i])) {
      // A parameter never takes an empty segment.
      if (segments[i].empty()) return false;
      params.push_back(UnescapeSegment(segments[i]));
    } else if (route.segments[i] != segments[i]) {
      return false;
    }
  }
  return true;
}

Reply Router::Dispatch(const RecordedRequest& request) const {
  const auto segments = Split(request.path);
  std::vector<std::string> params;
  for (const auto& route : routes_) {
    if (route.method != request.method || !Match(route, segments, params)) continue;
    return Serve(route, Call{request, std::move(params), ParseQuery(request.query)});
  }
  return ErrorReply(404, "no route for " + request.method + " " + request.path, clock_());
}

Reply Router::Serve(const Route& route, const Call& call) const {
  const auto effect = faults_.Take(route.method, route.pattern);
  if (effect.delay.count() > 0) faults_.Sleep(effect.delay);
  if (effect.reply) return *effect.reply;
  if (route.credential == Credential::kAccessToken) {
    const auto token = BearerToken(call.request.header);
    if (!token || !access_(*token)) return UnauthorizedReply(clock_());
  }
  Reply reply = route.handler(call);
  // The handler has already run, so its effects stay even though the body is garbled.
  if (effect.malformed) reply.body = Malformed(reply.body);
  return reply;
}

}  // namespace velquarin::testing
