#pragma once
// One buffered reader of a command's input, shared by every prompt of a run,
// so that nothing typed ahead is lost between two reads.

#include <istream>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace velquarin::util {

// The end of the input.
inline const core::Error ErrEOF = core::Error::Sentinel("EOF");

class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(&in) {}

  struct Line {
    std::string text;                  // what was read, the line feed included when there was one
    std::optional<core::Error> error;  // set when the input ended (ErrEOF) or failed before a line feed
  };

  // Reads up to and including the next line feed.
  Line ReadLine();

 private:
  std::istream* in_;
};

}  // namespace velquarin::util
