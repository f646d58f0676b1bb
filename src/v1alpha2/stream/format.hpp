#pragma once
// The plain layouts of a stream: the created and updated confirmations, the
// detail view of get and the list table.

#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha2::stream {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for stream formatter");

// "Created stream <name> (<id>)"
class PlainStreamCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Updated stream "<id>""
class PlainStreamUpdatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// Title and attributes; the v2 schema's fields, keys and watermarks when the
// stream has one, else the flat schema, partition key and watermark text.
class PlainStreamGetFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// One row per stream, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainStreamListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::stream
