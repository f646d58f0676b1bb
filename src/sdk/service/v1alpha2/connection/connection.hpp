/*
 * Declares the connection service's wire records: the connection as returned, the create and
 * update bodies, one listing page and the activate body. Each Codec fixes the JSON names and their
 * order; fields marked OmitEmpty are left out when empty, so an update sends the id and only what
 * is set. A schema travels in two forms, a flat field list and SchemaV2, each optional.
 */
#pragma once
// Connection records: the resource as the platform returns it and the bodies
// of create, update, list and activate.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/runtime_error.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"
#include "sdk/service/v1alpha2/states.hpp"

namespace velquarin::service::v1alpha2::connection {

struct StreamMapping {
  std::string StreamID;
  // The keys that name one resource of the outside system.
  codec::Map<std::string> ExternalResourceSpecifier;

  static constexpr auto Codec() {
    return codec::Record("connection.StreamMapping", codec::Field("stream_id", &StreamMapping::StreamID),
                         codec::Field("external_resource_specifier", &StreamMapping::ExternalResourceSpecifier));
  }
  // Compares both members, so two mappings with the same stream id but other specifier keys
  // differ.
  bool operator==(const StreamMapping&) const = default;
};

// Name, connector, type, the states, create_time, task counts and sizes, last activation, last
// runtime error and metrics carry no OmitEmpty; the other fields are left out when empty.
struct Connection {
  std::string Id;
  std::string Name;
  std::string Description;
  std::string Connector;
  std::string Type;  // source or sink
  std::string StreamID;
  // Absent and present-but-empty differ: the detail view shows an empty list.
  codec::List<std::optional<StreamMapping>> StreamMappings;
  codec::Map<std::string> Properties;
  // Entries are optional, so a null item in the list is held as an empty entry.
  codec::List<std::optional<schema::FlatField>> Schema;
  // Empty when the answer has no schema_v2; it is independent of the flat Schema above, and either
  // may be set.
  std::optional<schema::SchemaV2> SchemaV2;
  // Both states start at Unknown, which is what remains when an answer omits them.
  TargetObjectState TargetState = TargetObjectStateUnknown;
  ActualObjectState ActualState = ActualObjectStateUnknown;
  core::Time CreateTime;
  core::Time UpdateTime;
  // Written with the "uint" type name; zero until an answer sets them.
  std::uint64_t RequestedTasks = 0;
  std::uint64_t ActualTasks = 0;
  // Optional and without OmitEmpty, so an absent size still has its key written.
  std::optional<std::string> RequestedTaskSize;
  std::optional<std::string> ActualTaskSize;
  core::Time LastActivatedTime;
  RuntimeError LastRuntimeError;
  // Absent unless the answer carries metrics.
  std::optional<v1alpha2::Metrics> Metrics;

  static constexpr auto Codec() {
    return codec::Record(
        "connection.Connection", codec::Field("id", &Connection::Id), codec::Field("name", &Connection::Name),
        codec::Field("description", &Connection::Description).OmitEmpty(),
        codec::Field("connector", &Connection::Connector), codec::Field("type", &Connection::Type),
        codec::Field("stream_id", &Connection::StreamID).OmitEmpty(),
        codec::Field("stream_mappings", &Connection::StreamMappings).OmitEmpty(),
        codec::Field("properties", &Connection::Properties).OmitEmpty(),
        codec::Field("schema", &Connection::Schema).OmitEmpty(),
        codec::Field("schema_v2", &Connection::SchemaV2).OmitEmpty(),
        codec::Field("target_state", &Connection::TargetState), codec::Field("actual_state", &Connection::ActualState),
        codec::Field("create_time", &Connection::CreateTime),
        codec::Field("update_time", &Connection::UpdateTime).OmitEmpty(),
        codec::Field("requested_tasks", &Connection::RequestedTasks).As("uint"),
        codec::Field("actual_tasks", &Connection::ActualTasks).As("uint"),
        codec::Field("requested_task_size", &Connection::RequestedTaskSize),
        codec::Field("actual_task_size", &Connection::ActualTaskSize),
        codec::Field("last_activated_time", &Connection::LastActivatedTime),
        codec::Field("last_runtime_error", &Connection::LastRuntimeError),
        codec::Field("metrics", &Connection::Metrics));
  }
};

// Name, connector and type carry no OmitEmpty; every other field is left out when empty, both
// schema forms and the mappings included.
struct CreateConnectionRequest {
  std::string Name;
  std::string Description;
  std::string Connector;
  std::string Type;
  std::string StreamID;
  codec::Map<std::string> Properties;
  // Entries are optional as in Connection, so a body can hold null items in its schema list.
  codec::List<std::optional<schema::FlatField>> Schema;
  std::optional<schema::SchemaV2> SchemaV2;
  codec::List<std::optional<StreamMapping>> StreamMappings;

  static constexpr auto Codec() {
    return codec::Record("connection.CreateConnectionRequest", codec::Field("name", &CreateConnectionRequest::Name),
                         codec::Field("description", &CreateConnectionRequest::Description).OmitEmpty(),
                         codec::Field("connector", &CreateConnectionRequest::Connector),
                         codec::Field("type", &CreateConnectionRequest::Type),
                         codec::Field("stream_id", &CreateConnectionRequest::StreamID).OmitEmpty(),
                         codec::Field("properties", &CreateConnectionRequest::Properties).OmitEmpty(),
                         codec::Field("schema", &CreateConnectionRequest::Schema).OmitEmpty(),
                         codec::Field("schema_v2", &CreateConnectionRequest::SchemaV2).OmitEmpty(),
                         codec::Field("stream_mappings", &CreateConnectionRequest::StreamMappings).OmitEmpty());
  }
};

// Sent whole, the id included. A property mapped to an absent value is sent
// as null.
struct UpdateConnectionRequest {
  // The one field without OmitEmpty, so it is written even when empty.
  std::string Id;
  std::string Name;
  std::string Description;
  std::string Connector;
  std::string Type;
  std::string StreamID;
  codec::Map<std::optional<std::string>> Properties;
  codec::List<std::optional<schema::FlatField>> Schema;
  std::optional<schema::SchemaV2> SchemaV2;
  codec::List<std::optional<StreamMapping>> StreamMappings;

  // Compares every member in declaration order; for the optional property values, an absent value
  // and an empty string differ.
  bool operator==(const UpdateConnectionRequest&) const = default;

  static constexpr auto Codec() {
    return codec::Record("connection.UpdateConnectionRequest", codec::Field("id", &UpdateConnectionRequest::Id),
                         codec::Field("name", &UpdateConnectionRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateConnectionRequest::Description).OmitEmpty(),
                         codec::Field("connector", &UpdateConnectionRequest::Connector).OmitEmpty(),
                         codec::Field("type", &UpdateConnectionRequest::Type).OmitEmpty(),
                         codec::Field("stream_id", &UpdateConnectionRequest::StreamID).OmitEmpty(),
                         codec::Field("properties", &UpdateConnectionRequest::Properties).OmitEmpty(),
                         codec::Field("schema", &UpdateConnectionRequest::Schema).OmitEmpty(),
                         codec::Field("schema_v2", &UpdateConnectionRequest::SchemaV2).OmitEmpty(),
                         codec::Field("stream_mappings", &UpdateConnectionRequest::StreamMappings).OmitEmpty());
  }
};

// One page of a listing; the last page has no next page token.
struct ListConnectionsResponse {
  // Left out of the written record when empty.
  std::string NextPageToken;
  // Plain records with no OmitEmpty, unlike the optional entries of StreamMappings.
  codec::List<Connection> Items;

  static constexpr auto Codec() {
    return codec::Record("connection.ListConnectionsResponse",
                         codec::Field("next_page_token", &ListConnectionsResponse::NextPageToken).OmitEmpty(),
                         codec::Field("items", &ListConnectionsResponse::Items));
  }
};

// Neither member carries OmitEmpty; equality compares type, then value.
struct StartPosition {
  std::string Type;
  std::string Value;

  static constexpr auto Codec() {
    return codec::Record("connection.StartPosition", codec::Field("type", &StartPosition::Type),
                         codec::Field("value", &StartPosition::Value));
  }
  bool operator==(const StartPosition&) const = default;
};

// Neither member carries OmitEmpty, so an absent start position or task size keeps its key; the
// client sends this whole record, or JSON null when it has none.
struct ActivateConnectionRequest {
  std::optional<connection::StartPosition> StartPosition;
  std::optional<std::string> TaskSize;

  static constexpr auto Codec() {
    return codec::Record("connection.ActivateConnectionRequest",
                         codec::Field("start_position", &ActivateConnectionRequest::StartPosition),
                         codec::Field("task_size", &ActivateConnectionRequest::TaskSize));
  }
};

}  // namespace velquarin::service::v1alpha2::connection
