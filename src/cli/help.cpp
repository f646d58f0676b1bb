// Help and usage texts, generated from the command tree in the layout of
// GNU-style tools: Usage, Aliases, Examples, Available Commands, Flags,
// Global Flags and a pointer to the subcommands' help.

#include <algorithm>

#include <fmt/format.h>

#include "cli/command.hpp"

namespace velquarin::cli {
namespace {

// Strips trailing spaces and the characters tab through carriage return, so a section ends without
// blank lines before the next heading.
std::string TrimTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.pop_back();
  return text;
}

// Sorts pointers rather than commands; the sort is stable, so equal names keep the order they were
// added in.
std::vector<const Command*> SortedByName(const std::vector<std::unique_ptr<Command>>& commands) {
  std::vector<const Command*> sorted;
  for (const auto& command : commands) sorted.push_back(command.get());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return sorted;
}

}  // namespace

std::string Command::UsageString() const {
  std::string out = "Usage:";
  // A runnable command shows its use line, and one with visible subcommands also shows a
  // "[command]" line; a command can show both.
  if (Runnable()) out += "\n  " + UseLine();
  const bool listsCommands = HasAvailableSubCommands();
  if (listsCommands) out += "\n  " + CommandPath() + " [command]";
  if (!Aliases.empty()) out += "\n\nAliases:\n  " + NameAndAliases();
  if (!Example.empty()) out += "\n\nExamples:\n" + Example;
  if (listsCommands) {
    out += "\n\nAvailable Commands:";
    for (const Command* child : SortedByName(commands_)) {
      if (!child->IsAvailableCommand()) continue;
      // Each child's name is left-aligned to the width its NamePadding returns, so the short
      // descriptions line up in one column.
      out += fmt::format("\n  {:<{}} {}", child->Name(), child->NamePadding(), child->Short);
    }
  }
  // Local and inherited flags come from separate sets, and each section appears only if its set
  // has an unhidden flag.
  if (const FlagSet local = LocalFlags(); local.HasAvailableFlags()) {
    out += "\n\nFlags:\n" + TrimTrailingSpace(local.FlagUsages());
  }
  if (const FlagSet inherited = InheritedFlags(); inherited.HasAvailableFlags()) {
    out += "\n\nGlobal Flags:\n" + TrimTrailingSpace(inherited.FlagUsages());
  }
  if (listsCommands) {
    out += fmt::format("\n\nUse \"{} [command] --help\" for more information about a command.", CommandPath());
  }
  out += "\n";
  return out;
}

std::string Command::HelpString() const {
  std::string out;
  // Long takes precedence over Short; when both are empty, no description paragraph is printed.
  const std::string& about = Long.empty() ? Short : Long;
  if (!about.empty()) out += TrimTrailingSpace(about) + "\n\n";
  // A command that is neither runnable nor has subcommands gets only its description, without a
  // usage block.
  if (Runnable() || HasSubCommands()) out += UsageString();
  return out;
}

}  // namespace velquarin::cli
