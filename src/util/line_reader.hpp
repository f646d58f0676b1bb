#pragma once
// One buffered reader of a command's input, shared by every prompt of a run,
// so that nothing typed ahead is lost between two reads.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

#include "core/error.hpp"

namespace velquarin::util {

// The end of the input.
inline const core::Error ErrEOF = core::Error::Sentinel("EOF");

// The most one line holds, its line feed not counted: a prompt asks for a name
// or a code, and an input that never ends a line (/dev/zero) must end the
// run, not take the machine's memory.
inline constexpr std::size_t kMaxLineSize = std::size_t{64} << 10;
inline const core::Error ErrLineTooLong = core::Error::Sentinel("input line too long (more than 64 KiB)");

class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(&in) {}

  struct Line {
    std::string text;                  // what was read, the line feed included when there was one
    std::optional<core::Error> error;  // set when the input ended (ErrEOF) or failed before a line feed
  };

  // Reads up to and including the next line feed. A line longer than
  // kMaxLineSize is ErrLineTooLong, with no text: reading stops there.
  Line ReadLine();

 private:
  std::istream* in_;
};

}  // namespace velquarin::util
