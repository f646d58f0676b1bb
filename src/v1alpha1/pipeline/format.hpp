#pragma once
// The plain layouts of a legacy pipeline. Values print as they are (an empty
// text as nothing, a missing time as the zero instant).

#include <cstdint>
#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha1::pipeline {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for pipeline formatter");

// "Created pipeline <name> (<id>)"
class PlainPipelineCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// The attributes, then the SQL after an empty line.
class PlainPipelineFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// The header before the first row only, so that an empty listing writes nothing.
class PlainPipelineListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::pipeline
