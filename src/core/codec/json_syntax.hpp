#pragma once
// Checking JSON text, with the error texts of the platform's decoder.

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::codec {

// The syntax error of `text` read as one JSON document, or nullopt when valid.
std::optional<std::string> CheckJsonSyntax(std::string_view text);

// The checks ParseJson makes, without building a value: the syntax error, or
// a number beyond the range of a double, as ParseJson reports them.
core::Status CheckJson(std::string_view text);

}  // namespace velquarin::codec
