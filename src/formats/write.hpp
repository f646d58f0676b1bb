#pragma once
// The JSON and YAML formats return a failed write as their error, so each
// write is flushed and checked at once.

#include <iosfwd>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::formats {

core::Status WriteChecked(std::ostream& w, std::string_view text);

}  // namespace velquarin::formats
