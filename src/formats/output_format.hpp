#pragma once
// How a command's result reaches the terminal. Each command keeps one current
// format (an OutputFormatPtr), starts it at its own plain layout and lets the
// output flag (formats/flag.hpp) switch it to JSON or YAML by name.

#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/output.hpp"
#include "core/error.hpp"
#include "formats/record.hpp"

namespace velquarin::formats {

class OutputFormat {
 public:
  virtual ~OutputFormat() = default;
  // Writes one record to w.
  virtual core::Status Format(std::ostream& w, const AnyRecord& record) = 0;
  // Appends to `text` what Format would write (a listing formats a page into
  // one text). A format that builds its text itself appends it directly.
  virtual core::Status FormatTo(std::string& text, const AnyRecord& record);
  // Writes to w what Format wrote into a buffer (a page of a listing), and
  // reports a failed write as Format would have.
  virtual core::Status Write(std::ostream& w, std::string_view text) { return cli::WriteChecked(w, text); }

 private:
  std::ostringstream formatted_;  // FormatTo's buffer, kept for its memory
};

using OutputFormatPtr = std::shared_ptr<OutputFormat>;

}  // namespace velquarin::formats
