#pragma once
// Slash-separated path names, cleaned lexically ("a//b/../c" is "a/c").

#include <initializer_list>
#include <string>
#include <string_view>

namespace velquarin::util::fs {

// The shortest equivalent path; "" becomes ".".
std::string Clean(std::string_view path);
// The non-empty elements joined by "/" and cleaned; "" when all are empty.
std::string Join(std::initializer_list<std::string_view> elements);
// All but the last element, cleaned: "a/b" -> "a", "b" -> ".", "/b" -> "/".
std::string Dir(std::string_view path);
// The last element: "a/b/" -> "b", "" -> ".", "/" -> "/".
std::string Base(std::string_view path);

}  // namespace velquarin::util::fs
