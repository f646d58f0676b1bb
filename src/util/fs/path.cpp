/*
 * Works on path text alone, never touching the file system. Clean splits on slashes, drops empty
 * and "." elements and lets ".." cancel the element before it. Join and Dir pass their results
 * through Clean, while Base and LinkTarget only slice.
 */
#include "util/fs/path.hpp"

#include <algorithm>
#include <vector>

namespace velquarin::util::fs {

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Example: "a/../../b" gives "../b", because the first ".." cancels a and the second has
      // nothing to cancel and is kept. The rooted "/../b" drops it instead, giving "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path may climb above its start
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  for (std::string_view element : elements) {
    if (element.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += element;
  }
  return joined.empty() ? "" : Clean(joined);
}

std::string Dir(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Keeping the slash makes "/b" give "/" rather than ".".
  return Clean(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LinkTarget(const std::string& link, const std::string& text) {
  if (text.starts_with('/')) return text;
  const auto slash = link.rfind('/');
  // The result is not cleaned: "d/l" with the text "../t" gives "d/../t".
  return slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

}  // namespace velquarin::util::fs
