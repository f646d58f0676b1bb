#include "formats/json.hpp"

#include "formats/write.hpp"

namespace velquarin::formats {

core::Status JSONFormat::Format(std::ostream& w, const AnyRecord& record) {
  auto document = record.EncodeJson({.indent = JSONIndent, .escape_html = false});
  if (!document) return core::Fail(document.error());
  document->push_back('\n');
  return WriteChecked(w, *document);
}

}  // namespace velquarin::formats
