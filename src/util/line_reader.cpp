/*
 * Reads one character at a time from the shared stream, stopping at a line feed, at the end, on a
 * failure, or past kMaxLineSize.
 */
#include "util/line_reader.hpp"

namespace velquarin::util {

LineReader::Line LineReader::ReadLine() {
  Line line;
  for (char c = 0;;) {
    if (!in_->get(c)) {
      line.error = in_->bad() ? core::Error("read error") : ErrEOF;
      return line;
    }
    line.text += c;
    if (c == '\n') return line;
    if (line.text.size() > kMaxLineSize) {
      line.text.clear();
      line.error = ErrLineTooLong;
      return line;
    }
  }
}

}  // namespace velquarin::util
