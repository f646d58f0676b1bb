/*
 * Returns a client option that wraps the client's transport, or a new curl one if none is set, in
 * the auth context's round tripper.
 */
#include "sdk/client.hpp"
#include "sdk/service/auth/context.hpp"

namespace velquarin {

ConfigOption WithAuthContext(std::shared_ptr<service::auth::Context> context) {
  return [context = std::move(context)](Client& client) {
    auto delegate = client.c->transport ? client.c->transport : http::NewCurlTransport();
    client.c->transport = context->RoundTripper(std::move(delegate));
    return core::Ok();
  };
}

}  // namespace velquarin
