#pragma once
// The plain layouts of a stream: the created and updated confirmations, the
// detail view of get and the list table.

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"

namespace velquarin::v1alpha2::stream {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for stream formatter");

using StreamFormat = formats::plain::TypedFormat<service::v1alpha2::stream::Stream, ErrWrongType>;

// "Created stream <name> (<id>)"
class PlainStreamCreatedFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::stream::Stream& s) override;
};

// "Updated stream "<id>""
class PlainStreamUpdatedFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::stream::Stream& s) override;
};

// Title and attributes; the v2 schema's fields, keys and watermarks when the
// stream has one, else the flat schema, partition key and watermark text.
class PlainStreamGetFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::stream::Stream& s) override;
};

// One row per stream, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainStreamListFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::stream::Stream& s) override;

  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::stream
