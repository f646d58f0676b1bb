#pragma once
// Shell completion: the hook through which a command offers candidates for
// its positional arguments, the hidden request the scripts call, and the
// scripts themselves.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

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

// The hidden command through which the scripts ask the program for
// candidates: "<program> __complete <words typed> <word being completed>".
// It is answered before the command line is parsed, and answers one
// candidate a line ("name" or "name<TAB>description"), then ":" and the
// directive as a decimal number. It reads no file and sends nothing.
inline constexpr std::string_view kCompleteRequest = "__complete";

// The candidates for the last of words (the words after the program's name;
// the last one is the word being completed, possibly empty). root must have
// been readied for running (Execute does that).
Completions Complete(Command& root, std::vector<std::string> words);

// The scripts, for the tree of root. They ask the program back through
// kCompleteRequest for every word, so they stay right for the tree of the
// program that answers. zsh and fish show descriptions, bash does not.
core::Status GenBashCompletion(const Command& root, std::ostream& out);
core::Status GenZshCompletion(const Command& root, std::ostream& out);
core::Status GenFishCompletion(const Command& root, std::ostream& out);

}  // namespace velquarin::cli
