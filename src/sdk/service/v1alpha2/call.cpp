/*
 * Builds the current API's operation records and runs its calls. Run creates an executor, lets the
 * prepare step fill path, query and body, installs the response router, applies request options,
 * then executes. Answer errors name the operation by its method and path template.
 */
#include "sdk/service/v1alpha2/call.hpp"

#include "sdk/service/v1alpha2/common/marshallers.hpp"

namespace velquarin::service::v1alpha2 {

Operation NewOperation(std::string method, std::string_view base_path, std::string path, std::string_view accept,
                       std::string_view content_type, Body body) {
  // Body::None matches neither branch, so the marshaller stays empty.
  MarshalFunc marshaller;
  if (body == Body::Json) marshaller = JSONMarshaller;
  if (body == Body::Text) marshaller = common::NoopStringMarshaller;
  return Operation{.Path = std::move(path),
                   .Method = std::move(method),
                   .BasePath = std::string(base_path),
                   .Accept = std::string(accept),
                   .ContentType = std::string(content_type),
                   .AuthRequired = true,
                   .Marshaller = std::move(marshaller)};
}

namespace {

// "GET /v1alpha2/connections/{id}": the operation as a reader knows it.
std::string Describe(const Operation& op) {
  std::string path = op.BasePath + op.Path;
  // Every "%s" becomes "{id}"; the search resumes at the replacement, which cannot loop because
  // "{id}" holds no "%s". Base "/v1alpha2/accounts" with path "/%s" gives "GET
  // /v1alpha2/accounts/{id}".
  for (auto at = path.find("%s"); at != std::string::npos; at = path.find("%s", at)) path.replace(at, 2, "{id}");
  return op.Method + " " + path;
}

}  // namespace

core::Error AnswerError(const Operation& op, std::string_view what) {
  return core::Error(fmt::format("{} ({})", what, Describe(op)));
}

core::Error EmptyResponseError(const Operation& op) { return AnswerError(op, "empty response from server"); }

core::Error EmptyItemError(const Operation& op) { return AnswerError(op, "empty item in response from server"); }

bool IsJsonNull(std::string_view body) {
  // Only JSON whitespace is trimmed, so " null\n" counts as null while "Null" or "null," do not.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!body.empty() && blank(body.front())) body.remove_prefix(1);
  while (!body.empty() && blank(body.back())) body.remove_suffix(1);
  return body == "null";
}

core::Status Run(const Operation& op, const Client& client, const Prepare& prepare, ResponseRouter router,
                 const request::Options& options) {
  auto executor = op.NewExecutor(client);
  if (prepare) prepare(executor);
  executor.SetResponseRouter(std::move(router));
  request::Apply(options, executor);
  return executor.Execute();
}

core::Status CallNoContent(const Operation& op, const Client& client, int status, const Prepare& prepare,
                           const request::Options& options) {
  return Run(op, client, prepare, NewResponseRouter().Add(ExpectNoContent(status)), options);
}

Prepare WithGrant(const common::DataPlaneRequestAndToken& grant, Prepare prepare) {
  // The grant is copied into the closure, so the closure may outlive the caller's grant.
  return [grant, prepare = std::move(prepare)](OperationExecutor& executor) {
    executor.AddBearerToken(grant.Token);
    if (prepare) prepare(executor);
    // Set after prepare runs, so the grant's request text is the last body given to the executor.
    executor.SetRequest(grant.DataPlaneRequest);
  };
}

}  // namespace velquarin::service::v1alpha2
