#pragma once
// The hook through which shell completion asks a command for candidates of
// its positional arguments.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velquarin::cli {

class Command;

// What the shell does besides offering the candidates; flags combine with |.
enum class ShellCompDirective : unsigned {
  Default = 0,
  Error = 1,          // completion failed; offer nothing
  NoSpace = 2,        // no blank after the completed word
  NoFileComp = 4,     // never fall back to file names
  FilterFileExt = 8,  // candidates are file extensions to filter by
  FilterDirs = 16,    // offer directory names only
  KeepOrder = 32,     // keep the candidates' order
};

constexpr ShellCompDirective operator|(ShellCompDirective a, ShellCompDirective b) {
  return static_cast<ShellCompDirective>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasDirective(ShellCompDirective set, ShellCompDirective one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

struct Completions {
  std::vector<std::string> Candidates;
  ShellCompDirective Directive = ShellCompDirective::Default;
};

// Given the command, the arguments typed so far and the word being completed.
using CompletionFunc =
    std::function<Completions(Command& command, const std::vector<std::string>& args, std::string_view toComplete)>;

}  // namespace velquarin::cli
