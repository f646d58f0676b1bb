#pragma once
// JSON output: four-space indentation, '<', '>' and '&' as themselves (schema
// field objects keep the escapes they write for themselves), DEL and the C1
// controls as \u escapes, one document per record followed by a newline.

#include <string>

#include "core/codec/codec.hpp"
#include "formats/output_format.hpp"

namespace velquarin::formats {

inline constexpr int JSONIndent = 4;

// A record as one line of compact JSON, the way the previews print records,
// its texts escaped as in JSON output.
inline constexpr codec::JsonOptions JSONLine{.indent = 0, .escape_html = false, .escape_controls = true};

class JSONFormat final : public OutputFormat {
 public:
  // An encoding error or the writer's error is returned.
  core::Status Format(std::ostream& w, const AnyRecord& record) override;
  core::Status FormatTo(std::string& text, const AnyRecord& record) override;

 private:
  std::string document_;  // kept from one document to the next for its memory
};

}  // namespace velquarin::formats
