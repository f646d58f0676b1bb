/*
 * Helpers for this package's flag values: a help rule judging defaults by their text, a one-flag
 * builder, an equals split and a Unicode-aware trim.
 */
#include "command/cobra_flags/flag_support.hpp"

#include "core/utf8.hpp"

namespace velquarin::command::cobra_flags {

// Unlike the cli base, which asks String() for the current value, this reads only defValue.
bool FlagValueBase::IsZeroDefault(const std::string& defValue) const {
  return defValue.empty() || defValue == "0" || defValue == "false" || defValue == "<nil>";
}

cli::FlagPtr NewFlag(cli::FlagValuePtr value, std::string name, std::string shorthand, std::string usage) {
  cli::FlagSet set;
  set.Var(std::move(value), std::move(name), std::move(shorthand), std::move(usage));
  return set.Flags().front();
}

std::optional<std::pair<std::string_view, std::string_view>> SplitAtFirstEquals(std::string_view text) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  // Both parts view into text, so "a=b=c" gives ("a", "b=c") and text must outlive the result.
  return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

namespace {

// The White_Space property of Unicode.
bool IsSpace(char32_t r) {
  switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

std::string TrimSpace(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const core::Rune rune = core::DecodeRune(text, i);
    // Bytes that fail to decode count as non-space and are kept.
    if (rune.invalid() || !IsSpace(rune.value)) {
      if (begin == text.size()) begin = i;
      end = i + rune.size;
    }
    i += rune.size;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

}  // namespace velquarin::command::cobra_flags
