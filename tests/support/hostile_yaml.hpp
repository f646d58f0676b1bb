#pragma once
// YAML texts that would exhaust a reader that expands aliases without bound.

#include <string>
#include <string_view>

namespace velquarin::testing {

// `head`, then nine levels of ten aliases each as entries a0 to a8 of the
// mapping that `head` opens, each indented by `indent`: a billion nodes once walked.
inline std::string NestedAliases(std::string_view head, std::string_view indent) {
  std::string text(head);
  text.append(indent).append("a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n");
  for (int level = 1; level < 9; ++level) {
    const std::string below = "*a" + std::to_string(level - 1);
    text.append(indent).append("a" + std::to_string(level) + ": &a" + std::to_string(level) + " [");
    for (int i = 0; i < 10; ++i) text += (i > 0 ? ", " : "") + below;
    text += "]\n";
  }
  return text;
}

}  // namespace velquarin::testing
