#pragma once
// One API call: a static operation record, the executor that fills in one
// call's parameters, headers and body, and the router that maps the answer's
// status and content type to a decoded result or an error.

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/codec/codec.hpp"
#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/error.hpp"

namespace velquarin {

struct Metadata {
  std::string Name;
  std::string BasePath;
};

// A request value together with its own JSON encoding, bound where its type is
// known, so that marshallers can work on any value.
struct RequestValue {
  std::any value;
  std::function<core::Result<std::string>()> json;
};

// A body as bytes, or read while it is sent (a job file).
using RequestBody = std::variant<std::string, http::BodyStream>;
using MarshalFunc = std::function<core::Result<RequestBody>(const RequestValue&)>;
// Decodes a body into the target, a std::any holding a pointer to the caller's
// variable. The body comes as the string it was received in, whose spare
// capacity a JSON reader may use as padding.
using UnmarshalFunc = std::function<core::Status(const std::string& body, const std::any& target)>;

// The text form of a parameter value: numbers in decimal, booleans as
// true/false, texts unchanged.
template <class T>
std::string ParamText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else {
    return std::string(value);
  }
}

struct OperationResponse {
  int StatusCode = 0;
  std::string Accept;
  UnmarshalFunc Unmarshaller;
  std::any Response;  // empty: no body expected

  [[nodiscard]] core::Status Handle(const http::Response& response) const;
};

class ResponseRouter {
 public:
  ResponseRouter& Add(OperationResponse response);
  [[nodiscard]] core::Status Handle(const http::Response& response) const;

 private:
  std::map<int, std::map<std::string, std::shared_ptr<const OperationResponse>>> handlers;
};

inline ResponseRouter NewResponseRouter() { return {}; }

struct Operation;

class OperationExecutor {
 public:
  OperationExecutor(const Operation& operation, const Client& client) : Operation_(&operation), Client_(&client) {}

  template <class T>
  OperationExecutor& AddPathParam(const T& value) {
    return AddEscapedPathParam(ParamText(value));
  }
  template <class T>
  OperationExecutor& AddQueryParam(std::string name, const T& value) {
    return AddEscapedQueryParam(std::move(name), ParamText(value));
  }
  // As AddQueryParam, except that an empty text adds nothing.
  template <class T>
  OperationExecutor& AddOptionalQueryParam(std::string name, const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      if (std::string_view(value).empty()) return *this;
    }
    return AddQueryParam(std::move(name), value);
  }
  OperationExecutor& AddHeader(std::string name, std::string value);
  OperationExecutor& AddBearerToken(std::string_view token);

  // The value becomes the body through the operation's marshaller; values that
  // know their JSON form carry it along for the JSON marshaller.
  template <class T>
  OperationExecutor& SetRequest(T value);
  OperationExecutor& SetResponseRouter(ResponseRouter router) {
    Router = std::move(router);
    return *this;
  }

  // Sends the call; on success the expected response's variable holds the body.
  [[nodiscard]] core::Status Execute() const;

  std::vector<std::string> PathParams;
  std::optional<std::map<std::string, std::vector<std::string>>> QueryParams;
  std::optional<RequestValue> Request;
  ResponseRouter Router;
  std::optional<std::map<std::string, std::vector<std::string>>> Headers;

 private:
  OperationExecutor& AddEscapedPathParam(std::string_view text);
  OperationExecutor& AddEscapedQueryParam(std::string name, std::string_view text);

  const Operation* Operation_;
  const Client* Client_;
};

struct Operation {
  std::string Path;
  std::string Method;
  std::string BasePath;
  std::string Accept;
  std::string ContentType;
  bool AuthRequired = false;
  MarshalFunc Marshaller;

  [[nodiscard]] OperationExecutor NewExecutor(const Client& client) const { return {*this, client}; }
};

// Encodes the value with the JSON form bound by SetRequest.
core::Result<std::string> JSONMarshaller(const RequestValue& value);

// A request value whose JSON form the executor can bind: a record, or a
// pointer or optional of one (absent is the JSON null).
template <class T>
concept JsonRequest = codec::IsRecord<T> || requires {
  requires codec::IsRecord<typename T::element_type>;
} || requires {
  requires codec::IsRecord<typename T::value_type>;
};

// A JSON request body: compact, with "<", ">" and "&" escaped.
template <class T>
core::Result<std::string> EncodeRequestJson(const T& value) {
  return codec::EncodeJson(value);
}

template <class T>
OperationExecutor& OperationExecutor::SetRequest(T value) {
  RequestValue request;
  if constexpr (JsonRequest<T>) {
    request.json = [value] { return EncodeRequestJson(value); };
  }
  request.value = std::move(value);
  Request = std::move(request);
  return *this;
}

}  // namespace velquarin
