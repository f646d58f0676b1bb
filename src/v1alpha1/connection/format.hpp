#pragma once
// The plain layouts of a legacy connection. Values print as they are (an
// empty text as nothing, a missing time as the zero instant).

#include <cstdint>
#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha1::connection {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for connection formatter");

// "Created connection <name> (<id>)"
class PlainConnectionCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Updated connection "<id>""
class PlainUpdateFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// Name, id, description, type, properties in ascending order, times.
class PlainConnectionFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// An empty line and the header before the first row only, so that an empty
// listing writes nothing.
class PlainConnectionListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  std::int64_t count = 0;
};

}  // namespace velquarin::v1alpha1::connection
