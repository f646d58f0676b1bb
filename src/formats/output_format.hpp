#pragma once
// How a command's result reaches the terminal. Each command keeps one current
// format (an OutputFormatPtr), starts it at its own plain layout and lets the
// output flag (formats/flag.hpp) switch it to JSON or YAML by name.

#include <iosfwd>
#include <memory>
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
  // Writes to w what Format wrote into a buffer (a page of a listing), and
  // reports a failed write as Format would have.
  virtual core::Status Write(std::ostream& w, std::string_view text) { return cli::WriteChecked(w, text); }
};

using OutputFormatPtr = std::shared_ptr<OutputFormat>;

}  // namespace velquarin::formats
