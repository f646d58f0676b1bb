#pragma once
// The plain layouts of a pipeline: the detail view (get), the list table,
// the two-line answer of activate and deactivate, and the one-line
// confirmations of create and update.

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"

namespace velquarin::v1alpha2::pipeline {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for pipeline formatter");

using PipelineFormat = formats::plain::TypedFormat<service::v1alpha2::pipeline::Pipeline, ErrWrongType>;

// Attributes, states, tasks, times, the last runtime error and the metrics;
// then the SQL, or the job arguments and the job file size of a custom
// pipeline. "-" for what is empty or absent.
class PlainPipelineGetFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& printer, const service::v1alpha2::pipeline::Pipeline& p) override;
};

// One row per pipeline, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainPipelineListFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& printer, const service::v1alpha2::pipeline::Pipeline& p) override;

  int count = 0;  // rows written
};

// A header and one row, on every call.
class PlainPipelineActivatedDeactivatedFormat final
    : public formats::plain::TypedFormat<service::v1alpha2::pipeline::ActivateDeactivatePipelineResponse,
                                         ErrWrongType> {
  void Print(const formats::plain::PlainPrinter& printer,
             const service::v1alpha2::pipeline::ActivateDeactivatePipelineResponse& r) override;
};

// "Created pipeline <name> (<id>)"
class PlainPipelineCreatedFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& printer, const service::v1alpha2::pipeline::Pipeline& p) override;
};

// "Updated pipeline "<id>""
class PlainPipelineUpdatedFormat final : public PipelineFormat {
  void Print(const formats::plain::PlainPrinter& printer, const service::v1alpha2::pipeline::Pipeline& p) override;
};

}  // namespace velquarin::v1alpha2::pipeline
