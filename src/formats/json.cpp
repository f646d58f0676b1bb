#include "formats/json.hpp"

#include "cli/output.hpp"

namespace velquarin::formats {

core::Status JSONFormat::Format(std::ostream& w, const AnyRecord& record) {
  document_.clear();
  if (auto encoded = FormatTo(document_, record); !encoded) return encoded;
  return cli::WriteChecked(w, document_);
}

core::Status JSONFormat::FormatTo(std::string& text, const AnyRecord& record) {
  // A document that fails to encode leaves nothing of itself behind.
  const std::size_t before = text.size();
  codec::JsonOptions options = JSONLine;  // its texts escaped the same way, indented
  options.indent = JSONIndent;
  if (auto encoded = record.EncodeJsonTo(text, options); !encoded) {
    text.resize(before);
    return encoded;
  }
  text.push_back('\n');
  return core::Ok();
}

}  // namespace velquarin::formats
