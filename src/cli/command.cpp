/*
 * Keeps a tree of commands in which each command owns its children and each child points back to
 * its parent. Names, use lines, flag views and streams are worked out by walking up toward the
 * root. LocalFlags tells a command's own flags from an ancestor's persistent ones by the flag's
 * identity. InheritedFlags matches them by name. A stream that is not set falls back to the
 * nearest ancestor's, and at the root to the process's standard stream.
 */
#include "cli/command.hpp"

#include <algorithm>
#include <iostream>

namespace velquarin::cli {

// Use is declared before the flag sets, so Name() already reads it here and each set is named
// after the command.
Command::Command(std::string use) : Use(std::move(use)), flags_(Name()), persistentFlags_(Name()) {}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  // This value only grows. Children read it in NamePadding to align their names in this command's
  // list.
  commandsMaxNameLen_ = std::max(commandsMaxNameLen_, child->Name().size());
  commands_.push_back(std::move(child));
  // The child lives in its own allocation, so this reference stays valid as more children are
  // added.
  return *commands_.back();
}

Command& Command::Root() {
  Command* command = this;
  while (command->parent_ != nullptr) command = command->parent_;
  return *command;
}

std::string Command::Name() const {
  const auto space = Use.find(' ');
  // "get <id>" gives "get"; a Use with no space is the whole name.
  return space == std::string::npos ? Use : Use.substr(0, space);
}

bool Command::HasAlias(std::string_view name) const {
  return std::find(Aliases.begin(), Aliases.end(), name) != Aliases.end();
}

std::string Command::NameAndAliases() const {
  std::string out = Name();
  for (const std::string& alias : Aliases) out += ", " + alias;
  return out;
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

std::string Command::UseLine() const {
  // A root "velq" and a child whose Use is "get <id>" give "velq get <id>". " [flags]" is appended
  // when any flag is available and the line does not already say "[flags]".
  std::string line = parent_ == nullptr ? Use : parent_->CommandPath() + " " + Use;
  if (DisableFlagsInUseLine) return line;
  const bool hasFlags = LocalFlags().HasAvailableFlags() || InheritedFlags().HasAvailableFlags();
  if (hasFlags && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

bool Command::HasAvailableSubCommands() const {
  return std::any_of(commands_.begin(), commands_.end(),
                     [](const std::unique_ptr<Command>& child) { return child->IsAvailableCommand(); });
}

bool Command::IsAvailableCommand() const { return !Hidden && (Runnable() || HasAvailableSubCommands()); }

std::size_t Command::NamePadding() const {
  constexpr std::size_t kMinNamePadding = 11;
  // The width is at least 11. Siblings "list" and "configuration" both get 13.
  if (parent_ == nullptr) return kMinNamePadding;
  return std::max(kMinNamePadding, parent_->commandsMaxNameLen_);
}

namespace {

// The persistent flags of every ancestor, the nearest one's first by name.
FlagSet ParentsPersistentFlags(const Command& command) {
  FlagSet parents;
  for (const Command* ancestor = command.Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
    parents.AddFlagSet(ancestor->PersistentFlags());
  }
  return parents;
}

}  // namespace

FlagSet Command::LocalFlags() const {
  FlagSet local(Name());
  const FlagSet parents = ParentsPersistentFlags(*this);
  auto add = [&](const FlagPtr& flag) {
    // Skips a name already taken, so flags_ wins over persistentFlags_. Also skips a flag that is
    // the very object an ancestor declared persistent, as after Execute merges persistent flags
    // in. A separate flag that only shares the name stays local.
    if (local.Lookup(flag->Name) == nullptr && parents.Lookup(flag->Name) != flag.get()) local.AddFlag(flag);
  };
  for (const FlagPtr& flag : flags_.Flags()) add(flag);
  for (const FlagPtr& flag : persistentFlags_.Flags()) add(flag);
  return local;
}

FlagSet Command::InheritedFlags() const {
  FlagSet inherited(Name());
  const FlagSet local = LocalFlags();
  const FlagSet parents = ParentsPersistentFlags(*this);
  for (const FlagPtr& flag : parents.Flags()) {
    // Shadowing is by name: a local flag of the same name hides the ancestor's.
    if (local.Lookup(flag->Name) == nullptr) inherited.AddFlag(flag);
  }
  return inherited;
}

std::ostream& Command::OutOrStdout() const {
  if (out_ != nullptr) return *out_;
  return parent_ != nullptr ? parent_->OutOrStdout() : std::cout;
}

std::ostream& Command::ErrOrStderr() const {
  if (err_ != nullptr) return *err_;
  return parent_ != nullptr ? parent_->ErrOrStderr() : std::cerr;
}

std::istream& Command::InOrStdin() const {
  if (in_ != nullptr) return *in_;
  return parent_ != nullptr ? parent_->InOrStdin() : std::cin;
}

}  // namespace velquarin::cli
