/*
 * Declares the connection records of the legacy API and the JSON key of each field. Connection is
 * what the service returns. The two request records are sent as bodies, and
 * ListConnectionsResponse carries one page of results. The update request leaves out every empty
 * field, so only fields holding a value are sent.
 */
#pragma once
// Connection records of the legacy API.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/time.hpp"

namespace velquarin::service::v1alpha1::connection {

// Id, name, type and create_time are always encoded; description, properties and update_time are
// marked to be left out when empty.
struct Connection {
  std::string Id{};
  std::string Name{};
  std::string Description{};
  std::string Type{};  // chooses the property handler ("kafka", ...)
  codec::Map<std::string> Properties{};
  core::Time CreateTime{};
  core::Time UpdateTime{};

  static constexpr auto Codec() {
    return codec::Record(
        "connection.Connection", codec::Field("id", &Connection::Id), codec::Field("name", &Connection::Name),
        codec::Field("description", &Connection::Description).OmitEmpty(), codec::Field("type", &Connection::Type),
        codec::Field("properties", &Connection::Properties).OmitEmpty(),
        codec::Field("create_time", &Connection::CreateTime),
        codec::Field("update_time", &Connection::UpdateTime).OmitEmpty());
  }
};

// Carries no id or timestamps. Name and Type are always encoded, even when empty.
struct CreateConnectionRequest {
  std::string Name{};
  std::string Description{};
  std::string Type{};
  codec::Map<std::string> Properties{};

  static constexpr auto Codec() {
    return codec::Record("connection.CreateConnectionRequest", codec::Field("name", &CreateConnectionRequest::Name),
                         codec::Field("description", &CreateConnectionRequest::Description).OmitEmpty(),
                         codec::Field("type", &CreateConnectionRequest::Type),
                         codec::Field("properties", &CreateConnectionRequest::Properties).OmitEmpty());
  }
};

// A property mapped to no text is sent as null, which removes it; properties
// not named keep their stored values.
struct UpdateConnectionRequest {
  // Always encoded, even when empty, and also names the path of the PATCH in Client::Update.
  std::string Id{};
  std::string Name{};
  // Because of OmitEmpty, an empty text here is never sent, so this request cannot clear a
  // description.
  std::string Description{};
  std::string Type{};
  // Unlike the plain text map of CreateConnectionRequest, a value here can be absent, which is how
  // a key is sent with no text.
  codec::Map<std::optional<std::string>> Properties{};

  static constexpr auto Codec() {
    return codec::Record("connection.UpdateConnectionRequest", codec::Field("id", &UpdateConnectionRequest::Id),
                         codec::Field("name", &UpdateConnectionRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateConnectionRequest::Description).OmitEmpty(),
                         codec::Field("type", &UpdateConnectionRequest::Type).OmitEmpty(),
                         codec::Field("properties", &UpdateConnectionRequest::Properties).OmitEmpty());
  }
};

struct ListConnectionsResponse {
  // Left out of the encoding when empty, so a body without the key decodes to an empty token.
  std::string NextPageToken{};
  // Always encoded, even as an empty list.
  codec::List<Connection> Connections{};

  static constexpr auto Codec() {
    return codec::Record("connection.ListConnectionsResponse",
                         codec::Field("next_page_token", &ListConnectionsResponse::NextPageToken).OmitEmpty(),
                         codec::Field("connections", &ListConnectionsResponse::Connections));
  }
};

}  // namespace velquarin::service::v1alpha1::connection
