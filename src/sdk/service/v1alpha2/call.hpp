#pragma once
// The one call pattern of the current API's services: a control-plane call
// decodes its JSON answer into a fresh record; a data-plane call sends the
// request text of a control-plane grant with the grant's token.

#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "core/codec/codec.hpp"
#include "sdk/answer_limits.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/request/option.hpp"

namespace velquarin::service::v1alpha2 {

// Fills in one call's path, query and body.
using Prepare = std::function<void(OperationExecutor&)>;

inline constexpr std::string_view kJson = "application/json";

// Prepares a call whose one path parameter is the resource id.
inline Prepare WithId(const std::string& id) {
  return [id](OperationExecutor& executor) { executor.AddPathParam(id); };
}

// How an operation record encodes its body: none, a JSON record, or a
// data-plane request text sent unchanged.
enum class Body { None, Json, Text };

// An operation record of the current API; every one requires authentication,
// and an empty Accept or Content-Type is not sent.
Operation NewOperation(std::string method, std::string_view base_path, std::string path, std::string_view accept,
                       std::string_view content_type, Body body);

// The holder a JSON answer is decoded into. A body that is the JSON null, and
// one whose list of records holds a null item (codec::NullListItem), are
// remembered rather than taken as records.
template <class T>
struct JsonHolder {
  T value{};
  bool received = false;   // an answer was decoded into this holder
  bool null = false;       // the body was the JSON null
  bool null_item = false;  // a list of records held a null
  std::string refused;     // why the answer was not decoded, when it was too much
};

inline constexpr std::string_view kOutOfMemory = "out of memory decoding the response from server";

// True when the text is the JSON null (and nothing else but blanks).
bool IsJsonNull(std::string_view body);

// Decodes a JSON answer into a holder. A body that is not JSON fails here.
template <class T>
core::Status ReadJsonAnswer(const std::string& body, JsonHolder<T>& holder) {
  if (IsJsonNull(body)) {
    holder.null = true;
    return core::Ok();
  }
  auto decoded = codec::DecodeJsonStringInto(body, holder.value);
  if (!decoded && decoded.error().template As<codec::NullListItem>() != nullptr) {
    holder.null_item = true;
    return core::Ok();
  }
  return decoded;
}

// ReadJsonAnswer within the answer limits (sdk/answer_limits.hpp): an answer
// beyond them, or one that memory does not hold once decoded, is refused.
template <class T>
core::Status DecodeJsonAnswer(const std::string& body, JsonHolder<T>& holder) {
  holder.received = true;
  if (auto exceeded = ExceedsAnswerLimits(body)) {
    holder.refused = "response from server " + *exceeded;
    return core::Ok();
  }
  try {
    return ReadJsonAnswer(body, holder);
  } catch (const std::bad_alloc&) {
    holder.value = T{};
    holder.refused = std::string(kOutOfMemory);
    return core::Ok();
  }
}

template <class T>
OperationResponse ExpectJson(int status, JsonHolder<T>* holder) {
  UnmarshalFunc decode = [](const std::string& body, const std::any& target) {
    return DecodeJsonAnswer(body, *std::any_cast<JsonHolder<T>*>(target));
  };
  return {status, "application/json", std::move(decode), holder};
}

// An answer without a body and without a Content-Type.
inline OperationResponse ExpectNoContent(int status) { return {status, "", nullptr, {}}; }

core::Error EmptyResponseError(const Operation& op);
core::Error EmptyItemError(const Operation& op);
// "what (GET /v1alpha2/connections/{id})".
core::Error AnswerError(const Operation& op, std::string_view what);

// Prepares, routes and executes one call; the building block of the calls
// below and of calls that accept more than one answer.
core::Status Run(const Operation& op, const Client& client, const Prepare& prepare, ResponseRouter router,
                 const request::Options& options = {});

// The record a holder received, or the error for a null body or null item.
template <class T>
core::Result<T> TakeResult(const Operation& op, JsonHolder<T>& holder) {
  if (holder.null) return core::Fail(EmptyResponseError(op));
  if (holder.null_item) return core::Fail(EmptyItemError(op));
  if (!holder.refused.empty()) return core::Fail(AnswerError(op, holder.refused));
  return std::move(holder.value);
}

// Runs a control-plane call whose answer is `status` with a JSON record.
template <class T>
core::Result<T> Call(const Operation& op, const Client& client, int status, const Prepare& prepare,
                     const request::Options& options = {}) {
  JsonHolder<T> holder;
  if (auto done = Run(op, client, prepare, NewResponseRouter().Add(ExpectJson(status, &holder)), options); !done) {
    return core::Fail(done.error());
  }
  return TakeResult(op, holder);
}

// Runs a call whose answer is `status` with no body.
core::Status CallNoContent(const Operation& op, const Client& client, int status, const Prepare& prepare,
                           const request::Options& options = {});

// Prepares a data-plane call: the grant's token as bearer, its request text as body.
Prepare WithGrant(const common::DataPlaneRequestAndToken& grant, Prepare prepare = nullptr);

}  // namespace velquarin::service::v1alpha2
