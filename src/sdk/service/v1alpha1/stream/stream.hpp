/*
 * Declares the wire records of the legacy stream service: the stream as returned, the create and
 * update bodies, and one listing page. Each Codec fixes the JSON names and their order; fields
 * marked OmitEmpty are left out when empty. Update marks every field but id that way, so an update
 * carries only the id and what is set.
 */
#pragma once
// Stream records of the legacy API.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha1/schema/schema.hpp"

namespace velquarin::service::v1alpha1::stream {

struct Stream {
  std::string Id{};
  std::string Name{};
  std::string Description{};
  std::string ConnectionId{};
  std::string Type{};  // "internal", "external", ...
  // Absent and present-but-empty differ on the wire (null and []); a null
  // field stays an absent entry.
  codec::List<std::optional<schema::Field>> Schema{};
  codec::Map<std::string> Properties{};
  core::Time CreateTime{};
  core::Time UpdateTime{};

  // Schema and create_time carry no OmitEmpty; description, properties and update_time are left
  // out when empty.
  static constexpr auto Codec() {
    return codec::Record(
        "stream.Stream", codec::Field("id", &Stream::Id), codec::Field("name", &Stream::Name),
        codec::Field("description", &Stream::Description).OmitEmpty(),
        codec::Field("connection_id", &Stream::ConnectionId), codec::Field("type", &Stream::Type),
        codec::Field("schema", &Stream::Schema), codec::Field("properties", &Stream::Properties).OmitEmpty(),
        codec::Field("create_time", &Stream::CreateTime), codec::Field("update_time", &Stream::UpdateTime).OmitEmpty());
  }
};

struct CreateStreamRequest {
  std::string Name{};
  std::string Description{};
  std::string ConnectionId{};
  std::string Type{};
  // Unlike Stream's schema, entries here are not optional, so a create body cannot hold a null
  // field; the list has no OmitEmpty, so an empty one is still written.
  codec::List<schema::Field> Schema{};
  codec::Map<std::string> Properties{};

  static constexpr auto Codec() {
    return codec::Record("stream.CreateStreamRequest", codec::Field("name", &CreateStreamRequest::Name),
                         codec::Field("description", &CreateStreamRequest::Description).OmitEmpty(),
                         codec::Field("connection_id", &CreateStreamRequest::ConnectionId),
                         codec::Field("type", &CreateStreamRequest::Type),
                         codec::Field("schema", &CreateStreamRequest::Schema),
                         codec::Field("properties", &CreateStreamRequest::Properties).OmitEmpty());
  }
};

// A property mapped to no text is sent as null, which removes it.
struct UpdateStreamRequest {
  // The one field written even when empty; Client::Update also takes the path id from it.
  std::string Id{};
  std::string Name{};
  std::string Description{};
  std::string ConnectionId{};
  std::string Type{};
  // With OmitEmpty an empty list is not written, so an update cannot send an empty schema.
  codec::List<schema::Field> Schema{};
  codec::Map<std::optional<std::string>> Properties{};

  static constexpr auto Codec() {
    return codec::Record("stream.UpdateStreamRequest", codec::Field("id", &UpdateStreamRequest::Id),
                         codec::Field("name", &UpdateStreamRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateStreamRequest::Description).OmitEmpty(),
                         codec::Field("connection_id", &UpdateStreamRequest::ConnectionId).OmitEmpty(),
                         codec::Field("type", &UpdateStreamRequest::Type).OmitEmpty(),
                         codec::Field("schema", &UpdateStreamRequest::Schema).OmitEmpty(),
                         codec::Field("properties", &UpdateStreamRequest::Properties).OmitEmpty());
  }
};

struct ListStreamsResponse {
  std::string NextPageToken{};
  // Plain records with no OmitEmpty; unlike a stream's schema list, a null entry has no place
  // here.
  codec::List<Stream> Streams{};

  static constexpr auto Codec() {
    return codec::Record("stream.ListStreamsResponse",
                         codec::Field("next_page_token", &ListStreamsResponse::NextPageToken).OmitEmpty(),
                         codec::Field("streams", &ListStreamsResponse::Streams));
  }
};

}  // namespace velquarin::service::v1alpha1::stream
