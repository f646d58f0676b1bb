#include "util/line_reader.hpp"

namespace velquarin::util {

LineReader::Line LineReader::ReadLine() {
  Line line;
  std::getline(*in_, line.text);
  if (in_->bad()) {
    line.error = core::Error("read error");
  } else if (in_->eof()) {
    line.error = ErrEOF;
  } else {
    line.text += '\n';
  }
  return line;
}

}  // namespace velquarin::util
