/*
 * Counts list items and object members in a JSON text in one pass without parsing it, and returns
 * at the first bound that is crossed.
 */
#include "sdk/answer_limits.hpp"

#include <vector>

#include <fmt/format.h>

#include "core/codec/plain_run.hpp"

namespace velquarin {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::string> ExceedsAnswerLimits(std::string_view json) {
  // An item takes at least two bytes ("0,"), a member four ("\"\":0"): a
  // shorter text is within both bounds.
  if (json.size() <= 2 * kMaxAnswerItems) return std::nullopt;
  std::size_t items = 0;
  std::size_t members = 0;
  std::vector<bool> in_array;  // of each open container, innermost last
  for (std::size_t i = 0; i < json.size(); ++i) {
    switch (json[i]) {
      case '"':
        // Jumps past the whole string literal, so brackets, commas and colons inside it are never
        // counted.
        i = codec::JsonStringEnd(json, i);
        break;
      case '[': {
        in_array.push_back(true);
        // A non-empty array counts its first item here and each further item at a comma. For
        // example, "[1,2]" gives 1 here and 1 at the comma, while "[ ]" gives none.
        std::size_t next = i + 1;
        while (next < json.size() && IsBlank(json[next])) ++next;
        if (next < json.size() && json[next] != ']') ++items;
        break;
      }
      case '{':
        in_array.push_back(false);
        break;
      case ']':
      case '}':
        if (!in_array.empty()) in_array.pop_back();
        break;
      case ',':
        if (!in_array.empty() && in_array.back()) ++items;
        break;
      case ':':
        // Every colon outside a string counts as one member, at any depth.
        ++members;
        break;
      default:
        break;
    }
    if (items > kMaxAnswerItems) return fmt::format("holds more than {} list items", kMaxAnswerItems);
    if (members > kMaxAnswerMembers) return fmt::format("holds more than {} object members", kMaxAnswerMembers);
  }
  return std::nullopt;
}

}  // namespace velquarin
