#pragma once
// The plain layouts of a connection: the created and updated lines, the
// detail view (get, activate, deactivate, apply) and the list table.

#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha2::connection {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for connection formatter");

// Title, attributes, schema, properties, states, tasks, times, the last
// runtime error and the metrics; "-" for what is empty or absent.
class PlainConnectionGetFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Created connection <name> (<id>)".
class PlainConnectionCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Updated connection "<id>"".
class PlainConnectionUpdatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// One row per connection, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainConnectionListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::connection
