#pragma once
// The plain layouts of a legacy stream. Values print as they are (an empty
// text as nothing, a missing time as the zero instant).

#include <cstdint>

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"

namespace velquarin::v1alpha1::stream {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for stream formatter");

using StreamFormat = formats::plain::TypedFormat<service::v1alpha1::stream::Stream, ErrWrongType>;

// "Created stream <name> (<id>)"
class PlainStreamCreatedFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::stream::Stream& s) override;
};

// "Updated stream "<id>""
class PlainStreamUpdatedFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::stream::Stream& s) override;
};

// The attributes, the schema fields by position, the properties in ascending
// order and the times.
class PlainStreamFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::stream::Stream& s) override;
};

// An empty line and the header before the first row only, so that an empty
// listing writes nothing.
class PlainStreamListFormat final : public StreamFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::stream::Stream& s) override;

  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::stream
