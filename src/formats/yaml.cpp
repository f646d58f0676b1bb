/*
 * Writes each record as one YAML document and puts a "---" line before every document after the
 * first that this instance has begun.
 */
#include "formats/yaml.hpp"

#include "cli/output.hpp"

namespace velquarin::formats {

core::Status YAMLFormat::Format(std::ostream& w, const AnyRecord& record) {
  if (count > 0) {
    if (auto written = cli::WriteChecked(w, "---\n"); !written) return written;
  }
  ++count;
  auto document = record.EncodeYaml();
  if (!document) return core::Fail(document.error());
  return cli::WriteChecked(w, *document);
}

}  // namespace velquarin::formats
