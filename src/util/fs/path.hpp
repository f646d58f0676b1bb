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
// As many symbolic links in a row as the kernel itself follows.
inline constexpr int kMaxLinks = 40;

// Where the symbolic link at link leads, given the link's text: the text when
// it is absolute, else the text beside the link ("d/l" and "t" -> "d/t").
std::string LinkTarget(const std::string& link, const std::string& text);

}  // namespace velquarin::util::fs
