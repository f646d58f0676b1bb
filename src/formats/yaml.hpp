#pragma once
// YAML output: block style with four-space indentation, and "---" before
// every document after the first that this instance writes.

#include "formats/output_format.hpp"

namespace velquarin::formats {

class YAMLFormat final : public OutputFormat {
 public:
  // An encoding error or the writer's error is returned; a document that
  // fails to encode still counts, so the next one is separated from the last.
  core::Status Format(std::ostream& w, const AnyRecord& record) override;

 private:
  int count = 0;  // documents begun
};

}  // namespace velquarin::formats
