#pragma once
// The plain layouts of a legacy stream. Values print as they are (an empty
// text as nothing, a missing time as the zero instant).

#include <cstdint>
#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha1::stream {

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

// The attributes, the schema fields by position, the properties in ascending
// order and the times.
class PlainStreamFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// An empty line and the header before the first row only, so that an empty
// listing writes nothing.
class PlainStreamListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::stream
