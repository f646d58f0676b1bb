#pragma once
// The plain layouts of a legacy pipeline. Values print as they are (an empty
// text as nothing, a missing time as the zero instant).

#include <cstdint>

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"

namespace velquarin::v1alpha1::pipeline {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for pipeline formatter");

using PipelineFormat = formats::plain::TypedFormat<service::v1alpha1::pipeline::Pipeline, ErrWrongType>;

// "Created pipeline <name> (<id>)"
class PlainPipelineCreatedFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::pipeline::Pipeline& pl) override;
};

// The attributes, then the SQL after an empty line.
class PlainPipelineFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::pipeline::Pipeline& pl) override;
};

// The header before the first row only, so that an empty listing writes nothing.
class PlainPipelineListFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha1::pipeline::Pipeline& pl) override;

  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::pipeline
