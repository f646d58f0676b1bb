#pragma once
// Every delete of both command trees ends the same way: the resource is
// deleted by its id, then confirmed with the id as the command received it
// (from the argument or a resource file).

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::command {

// Calls remove and, when it succeeded, writes "Deleted <noun> <id>\n" to out.
// A failed deletion writes nothing; a failed write ends the run
// (cli::MustWrite).
core::Status DeleteAndConfirm(std::ostream& out, std::string_view noun, const std::string& id,
                              const std::function<core::Status()>& remove);

}  // namespace velquarin::command
