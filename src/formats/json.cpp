#include "formats/json.hpp"

#include "cli/output.hpp"

namespace velquarin::formats {

core::Status JSONFormat::Format(std::ostream& w, const AnyRecord& record) {
  document_.clear();
  if (auto encoded = record.EncodeJsonTo(document_, {.indent = JSONIndent, .escape_html = false}); !encoded) {
    return encoded;
  }
  document_.push_back('\n');
  return cli::WriteChecked(w, document_);
}

}  // namespace velquarin::formats
