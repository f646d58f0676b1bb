#pragma once
// The plain layouts of a pipeline: the detail view (get), the list table,
// the two-line answer of activate and deactivate, and the one-line
// confirmations of create and update.

#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha2::pipeline {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for pipeline formatter");

// Attributes, states, tasks, times, the last runtime error and the metrics;
// then the SQL, or the job arguments and the job file size of a custom
// pipeline. "-" for what is empty or absent.
class PlainPipelineGetFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// One row per pipeline, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainPipelineListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  int count = 0;  // rows written
};

// A header and one row, on every call.
class PlainPipelineActivatedDeactivatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Created pipeline <name> (<id>)"
class PlainPipelineCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Updated pipeline "<id>""
class PlainPipelineUpdatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

}  // namespace velquarin::v1alpha2::pipeline
