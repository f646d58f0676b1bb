#pragma once
// Stream records: the resource, the bodies of create, update and list, and
// the records a preview returns.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/exact_json.hpp"
#include "core/codec/record.hpp"
#include "core/codec/types.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"

namespace velquarin::service::v1alpha2::stream {

// The `view` of a listing: "basic" or "full".
using ResourceView = std::string;

struct Stream {
  std::string Id;
  std::string Name;
  std::string Description;
  codec::List<std::optional<schema::FlatField>> Schema;
  std::optional<schema::SchemaV2> SchemaV2;
  std::string Type;
  codec::List<std::string> PartitionKey;
  std::string Watermark;
  codec::Map<std::string> Properties;
  core::Time CreateTime;
  core::Time UpdateTime;

  static constexpr auto Codec() {
    return codec::Record(
        "stream.Stream", codec::Field("id", &Stream::Id), codec::Field("name", &Stream::Name),
        codec::Field("description", &Stream::Description).OmitEmpty(),
        codec::Field("schema", &Stream::Schema).OmitEmpty(), codec::Field("schema_v2", &Stream::SchemaV2).OmitEmpty(),
        codec::Field("type", &Stream::Type).OmitEmpty(),
        codec::Field("partition_key", &Stream::PartitionKey).OmitEmpty(),
        codec::Field("watermark", &Stream::Watermark).OmitEmpty(),
        codec::Field("properties", &Stream::Properties).OmitEmpty(), codec::Field("create_time", &Stream::CreateTime),
        codec::Field("update_time", &Stream::UpdateTime).OmitEmpty());
  }
};

struct CreateStreamRequest {
  std::string Name;
  std::string Description;
  codec::List<std::optional<schema::FlatField>> Schema;
  std::optional<schema::SchemaV2> SchemaV2;
  codec::List<std::string> PartitionKey;
  std::string Watermark;
  codec::Map<std::string> Properties;

  static constexpr auto Codec() {
    return codec::Record("stream.CreateStreamRequest", codec::Field("name", &CreateStreamRequest::Name),
                         codec::Field("description", &CreateStreamRequest::Description).OmitEmpty(),
                         codec::Field("schema", &CreateStreamRequest::Schema).OmitEmpty(),
                         codec::Field("schema_v2", &CreateStreamRequest::SchemaV2).OmitEmpty(),
                         codec::Field("partition_key", &CreateStreamRequest::PartitionKey).OmitEmpty(),
                         codec::Field("watermark", &CreateStreamRequest::Watermark).OmitEmpty(),
                         codec::Field("properties", &CreateStreamRequest::Properties).OmitEmpty());
  }
  bool operator==(const CreateStreamRequest&) const = default;
};

// Sent whole. An absent partition key is left out, a present empty one clears
// it; a property mapped to an absent value is sent as null.
struct UpdateStreamRequest {
  std::string Id;
  std::string Name;
  std::string Description;
  codec::List<std::optional<schema::FlatField>> Schema;
  std::optional<schema::SchemaV2> SchemaV2;
  codec::List<std::string> PartitionKey;
  std::string Watermark;
  codec::Map<std::optional<std::string>> Properties;

  static constexpr auto Codec() {
    return codec::Record("stream.UpdateStreamRequest", codec::Field("id", &UpdateStreamRequest::Id),
                         codec::Field("name", &UpdateStreamRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateStreamRequest::Description).OmitEmpty(),
                         codec::Field("schema", &UpdateStreamRequest::Schema).OmitEmpty(),
                         codec::Field("schema_v2", &UpdateStreamRequest::SchemaV2).OmitEmpty(),
                         codec::Field("partition_key", &UpdateStreamRequest::PartitionKey).OmitAbsent(),
                         codec::Field("watermark", &UpdateStreamRequest::Watermark).OmitEmpty(),
                         codec::Field("properties", &UpdateStreamRequest::Properties).OmitEmpty());
  }
};

// The answer to a create that may find the stream already there.
struct EnsureStreamResponse {
  stream::Stream Stream;
  bool Created = false;  // false: the server reported an existing stream
};

// One page of a listing; the last page has no next page token.
struct ListStreamsResponse {
  std::string NextPageToken;
  codec::List<stream::Stream> Items;

  static constexpr auto Codec() {
    return codec::Record("stream.ListStreamsResponse",
                         codec::Field("next_page_token", &ListStreamsResponse::NextPageToken).OmitEmpty(),
                         codec::Field("items", &ListStreamsResponse::Items));
  }
};

// One record of a stream. Key and value keep the text they arrived in, so
// that integers stay exact however large they are.
struct StreamPreviewResult {
  std::int64_t Timestamp = 0;
  std::optional<codec::ExactJson> Key;  // absent (or null): the record has no key
  codec::ExactJson Value;

  static constexpr auto Codec() {
    return codec::Record("stream.StreamPreviewResult", codec::Field("_timestamp", &StreamPreviewResult::Timestamp),
                         codec::Field("key", &StreamPreviewResult::Key).OmitEmpty(),
                         codec::Field("value", &StreamPreviewResult::Value));
  }
};

struct StreamPreview {
  codec::List<StreamPreviewResult> Results;

  static constexpr auto Codec() {
    return codec::Record("stream.StreamPreview", codec::Field("results", &StreamPreview::Results));
  }
};

}  // namespace velquarin::service::v1alpha2::stream
