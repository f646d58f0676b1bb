/*
 * Flushes a stream; if that fails, it prints the error to standard error and exits with status 1.
 */
#include "command/must_write.hpp"

#include <cstdlib>
#include <iostream>

#include "cli/output.hpp"

namespace velquarin::command {

void MustWrite(std::ostream& out) {
  auto flushed = cli::FlushChecked(out);
  if (flushed) return;
  std::cerr << flushed.error().message() << std::endl;
  std::exit(1);
}

}  // namespace velquarin::command
