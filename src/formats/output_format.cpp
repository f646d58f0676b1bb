/*
 * The default FormatTo reuses one string stream and appends what Format wrote, even when Format
 * fails.
 */
#include "formats/output_format.hpp"

namespace velquarin::formats {

core::Status OutputFormat::FormatTo(std::string& text, const AnyRecord& record) {
  formatted_.str(std::string());
  core::Status status = Format(formatted_, record);
  text += formatted_.view();
  return status;
}

}  // namespace velquarin::formats
