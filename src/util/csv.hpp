#pragma once
// One record of comma-separated values (RFC 4180: fields may be enclosed in
// double quotes, a doubled quote inside is a quote, white space is kept),
// with the error texts of the platform's CSV reader.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velquarin::util {

// The first record of text; blank lines before it are skipped. No record at
// all gives the error "EOF".
core::Result<std::vector<std::string>> ReadCSVRecord(std::string_view text);

// The fields joined by commas, each quoted where a reader would need it
// (a comma, quote or line break inside, or leading white space). No line end.
std::string WriteCSVRecord(const std::vector<std::string>& fields);

}  // namespace velquarin::util
