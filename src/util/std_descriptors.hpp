#pragma once
// A program started with standard input, output or error closed would hand
// the free descriptor to the next file it opens (a socket, a configuration
// file), and output meant for the user would land there. Each closed one is
// taken first by /dev/null, opened so that using it fails as using a closed
// descriptor does: for reading only where writes go, for writing only where
// reads come from.

#include "core/error.hpp"

namespace velquarin::util {

// Call before anything opens a file.
core::Status FillClosedStandardDescriptors();

}  // namespace velquarin::util
