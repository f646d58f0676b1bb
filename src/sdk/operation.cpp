/*
 * Builds one HTTP request from an operation's description and the parameters given to an executor,
 * sends it through the client, and turns the answer into a status. The Add methods fill
 * PathParams, QueryParams and Headers and return the executor so that calls chain. Execute fills
 * the path's "%s" slots in order, marshals the request value into a body or a stream, puts the
 * query on, sets the operation's Accept and Content-Type, then sends. The router picks a handler
 * by the response's status and exact Content-Type; with none, 400 and above become an API error
 * and anything else an unsupported response.
 */
#include "sdk/operation.hpp"

#include "core/gotext.hpp"

namespace velquarin {
namespace {

// Each "%s" takes the next parameter; one without a parameter reads "%!s(MISSING)" and leftover
// parameters are dropped, so "/a/%s/%s" with {"x"} gives "/a/x/%!s(MISSING)". Any other "%" is
// copied as it is.
std::string FillPath(std::string_view format, const std::vector<std::string>& params) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += next < params.size() ? params[next] : std::string("%!s(MISSING)");
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

OperationExecutor& OperationExecutor::AddEscapedPathParam(std::string_view text) {
  std::string escaped = core::PathEscape(text);
  // "." and ".." would be resolved away by any URL handling after us.
  if (escaped == ".") escaped = "%2E";
  if (escaped == "..") escaped = "%2E%2E";
  PathParams.push_back(std::move(escaped));
  return *this;
}

OperationExecutor& OperationExecutor::AddEscapedQueryParam(std::string name, std::string_view text) {
  // Only the value is escaped; the name goes into the query as given. A repeated name keeps every
  // value, each written as its own name=value pair.
  if (!QueryParams) QueryParams.emplace();
  (*QueryParams)[std::move(name)].push_back(core::QueryEscape(text));
  return *this;
}

OperationExecutor& OperationExecutor::AddHeader(std::string name, std::string value) {
  // Values for one name accumulate; Execute adds each under the name's canonical form after the
  // operation's Accept and Content-Type are set.
  if (!Headers) Headers.emplace();
  (*Headers)[std::move(name)].push_back(std::move(value));
  return *this;
}

OperationExecutor& OperationExecutor::AddBearerToken(std::string_view token) {
  return AddHeader("Authorization", "Bearer " + std::string(token));
}

core::Status OperationExecutor::Execute() const {
  const Operation& op = *Operation_;
  http::Request request;
  request.method = op.Method;
  // BasePath is joined to the filled path with no separator of its own.
  request.url = op.BasePath + FillPath(op.Path, PathParams);

  if (Request) {
    if (!op.Marshaller) return core::Fail("no marshaller configured");
    auto body = op.Marshaller(*Request);
    if (!body) return std::unexpected(body.error());
    if (auto* bytes = std::get_if<std::string>(&*body)) {
      request.body = std::move(*bytes);
    } else {
      request.body_stream = std::get<http::BodyStream>(std::move(*body));
    }
  }

  // Parsing checks the URL even when no query is added; without QueryParams the text is sent as
  // built.
  auto url = http::Url::Parse(request.url);
  if (!url) return std::unexpected(url.error());
  if (QueryParams) {
    std::string query;
    for (const auto& [name, values] : *QueryParams) {
      for (const auto& value : values) {
        if (!query.empty()) query += '&';
        query += name + "=" + value;
      }
    }
    // The added parameters replace any query the path itself carried, and an empty result leaves
    // no bare "?".
    url->raw_query = std::move(query);
    url->force_query = false;
    request.url = url->String();
  }

  if (!op.Accept.empty()) request.header.Set("Accept", op.Accept);
  if (!op.ContentType.empty()) request.header.Set("Content-Type", op.ContentType);
  if (Headers) {
    for (const auto& [name, values] : *Headers) {
      for (const auto& value : values) request.header.Add(core::CanonicalHeaderKey(name), value);
    }
  }

  auto response = Client_->Do(std::move(request));
  if (!response) return std::unexpected(response.error());
  return Router.Handle(*response);
}

ResponseRouter& ResponseRouter::Add(OperationResponse response) {
  const int status = response.StatusCode;
  std::string accept = response.Accept;
  // A second response for the same status and Accept replaces the first.
  handlers[status][std::move(accept)] = std::make_shared<const OperationResponse>(std::move(response));
  return *this;
}

core::Status ResponseRouter::Handle(const http::Response& response) const {
  const std::string contentType = response.header.Get("Content-Type");
  if (const auto byStatus = handlers.find(response.status); byStatus != handlers.end()) {
    // The Content-Type must equal the handler's Accept exactly, so a header with a charset
    // parameter matches no handler.
    if (const auto handler = byStatus->second.find(contentType); handler != byStatus->second.end()) {
      return handler->second->Handle(response);
    }
  }
  if (response.status >= 400) {
    // A body the generic parser reads wins; otherwise the error carries the status and its
    // standard text, or a login hint for 401.
    if (auto parsed = ParseGenericError(response.status, response.body)) return std::unexpected(parsed->AsError());
    Error error;
    error.Code = response.status;
    error.Message = response.status == 401 ? "Unauthorized: Please ensure you've logged in and try again"
                                           : std::string(core::StatusText(response.status));
    return std::unexpected(error.AsError());
  }
  return std::unexpected(UnsupportedResponseError{response.status, contentType}.AsError());
}

core::Status OperationResponse::Handle(const http::Response& response) const {
  if (response.status != StatusCode) {
    return core::Failf("misconfigured operation response (expected status {}, received {})", StatusCode,
                       response.status);
  }
  if (!Response.has_value()) {
    // Without a response object only an empty body is accepted.
    if (response.body.empty()) return core::Ok();
    return core::Failf("no response object configured but {}B response received", response.body.size());
  }
  if (!Unmarshaller) return core::Fail("no unmarshaller configured");
  const std::string received = response.header.Get("Content-Type");
  if (!Accept.empty() && Accept != received) {
    return core::Failf("no acceptable response (want {}, received {})", Accept, core::OutsideText(received));
  }
  if (auto status = Unmarshaller(response.body, Response); !status) return status;
  // An API error object filled from the body takes its code from the configured status.
  if (auto* const* apiError = std::any_cast<Error*>(&Response)) (*apiError)->Code = StatusCode;
  return core::Ok();
}

core::Result<std::string> JSONMarshaller(const RequestValue& value) {
  // Only values with a json function can be marshalled.
  if (!value.json) return core::Fail("unhandled type");
  return value.json();
}

}  // namespace velquarin
