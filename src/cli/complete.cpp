// Answers the hidden completion request: walks the words typed so far down
// the command tree as the parser would, then offers the subcommands, flags or
// argument candidates that fit the word being completed.

#include "cli/command.hpp"
#include "cli/completion.hpp"

namespace velquarin::cli {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string Described(const std::string& name, const std::string& description) {
  const std::string line = FirstLine(description);
  return line.empty() ? name : name + "\t" + line;
}

Command* FindChild(const Command& command, std::string_view word) {
  for (const auto& child : command.Commands()) {
    if (child->Name() == word || child->HasAlias(word)) return child.get();
  }
  return nullptr;
}

// The flag a word names, when the word is a flag alone ("--name", "-n"),
// without a value attached.
const Flag* NamedFlag(const Command& command, std::string_view word) {
  if (word.find('=') != std::string_view::npos) return nullptr;
  if (word.starts_with("--")) return command.Flags().Lookup(word.substr(2));
  if (word.size() == 2 && word[0] == '-') return command.Flags().ShorthandLookup(word.substr(1));
  return nullptr;
}

bool TakesValue(const Flag* flag) { return flag != nullptr && flag->NoOptDefVal.empty(); }

bool IsFlagWord(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

Completions FlagCandidates(const Command& command, std::string_view toComplete) {
  Completions result{.Candidates = {}, .Directive = ShellCompDirective::NoFileComp};
  command.Flags().VisitAll([&](const Flag& flag) {
    if (flag.Hidden) return;
    if (const std::string name = "--" + flag.Name; name.starts_with(toComplete)) {
      result.Candidates.push_back(Described(name, flag.Usage));
    }
    if (const std::string shorthand = "-" + flag.Shorthand;
        !flag.Shorthand.empty() && shorthand.starts_with(toComplete)) {
      result.Candidates.push_back(Described(shorthand, flag.Usage));
    }
  });
  return result;
}

// Names that fit the word; aliases too once a word is begun, so that a
// list of everything stays a list of commands.
void AddSubcommands(const Command& command, std::string_view toComplete, std::vector<std::string>& candidates) {
  for (const auto& child : command.Commands()) {
    if (!child->IsAvailableCommand()) continue;
    if (child->Name().starts_with(toComplete)) {
      candidates.push_back(Described(child->Name(), child->Short));
    } else if (!toComplete.empty()) {
      for (const std::string& alias : child->Aliases) {
        if (alias.starts_with(toComplete)) candidates.push_back(Described(alias, child->Short));
      }
    }
  }
}

}  // namespace

Completions Complete(Command& root, std::vector<std::string> words) {
  const std::string toComplete = words.empty() ? std::string() : words.back();
  if (!words.empty()) words.pop_back();

  Command* command = &root;
  std::vector<std::string> args;
  bool onlyArgs = false;   // after "--"
  bool flagValue = false;  // the word being completed is the value of a flag
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!onlyArgs && word == "--") {
      onlyArgs = true;
    } else if (!onlyArgs && IsFlagWord(word)) {
      if (TakesValue(NamedFlag(*command, word))) {
        if (i + 1 == words.size()) flagValue = true;
        ++i;
      }
    } else if (Command* child = args.empty() && !onlyArgs ? FindChild(*command, word) : nullptr) {
      command = child;
    } else {
      args.push_back(word);
    }
  }

  // No flag has candidates of its own: its value may be a file.
  if (flagValue) return {};
  if (!onlyArgs && toComplete.starts_with('-')) {
    if (toComplete.find('=') != std::string::npos) return {};
    return FlagCandidates(*command, toComplete);
  }
  Completions result;
  if (args.empty() && !onlyArgs) AddSubcommands(*command, toComplete, result.Candidates);
  if (command->ValidArgsFunction) {
    Completions own = command->ValidArgsFunction(*command, args, toComplete);
    result.Candidates.insert(result.Candidates.end(), own.Candidates.begin(), own.Candidates.end());
    result.Directive = own.Directive;
  } else if (!command->Runnable()) {
    result.Directive = ShellCompDirective::NoFileComp;
  }
  return result;
}

}  // namespace velquarin::cli
