#pragma once
// A command of the command line: a name (the first word of its use line),
// aliases, help texts, flags, a check of its positional arguments, an action
// and subcommands. The root of a tree runs a command line with Execute.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "cli/completion.hpp"
#include "cli/flag.hpp"
#include "core/error.hpp"

namespace velquarin::cli {

using RunFunc = std::function<core::Status(Command& command, const std::vector<std::string>& args)>;

class Command {
 public:
  // use: the use line, its first word being the name ("get <id>").
  explicit Command(std::string use = "");
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string Use;
  std::string Short;  // one line, shown in the parent's list of commands
  std::string Long;   // shown at the top of this command's help
  std::string Example;
  std::vector<std::string> Aliases;
  std::string Version;               // when set (on the root), --version/-v prints it
  PositionalArgs Args;               // unset: any positional arguments are accepted
  RunFunc RunE;                      // unset: the command only groups its subcommands
  CompletionFunc ValidArgsFunction;  // candidates for its positional arguments
  bool Hidden = false;
  bool SilenceErrors = false;  // a failure writes no "Error: " line (the usage is still written)
  bool SilenceUsage = false;
  bool DisableFlagsInUseLine = false;

  // Adds child as the last subcommand and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);
  [[nodiscard]] const std::vector<std::unique_ptr<Command>>& Commands() const { return commands_; }
  [[nodiscard]] Command* Parent() const { return parent_; }
  [[nodiscard]] Command& Root();

  [[nodiscard]] std::string Name() const;
  [[nodiscard]] bool HasAlias(std::string_view name) const;
  [[nodiscard]] std::string NameAndAliases() const;
  [[nodiscard]] std::string CommandPath() const;
  [[nodiscard]] std::string UseLine() const;

  [[nodiscard]] bool Runnable() const { return static_cast<bool>(RunE); }
  [[nodiscard]] bool HasSubCommands() const { return !commands_.empty(); }
  [[nodiscard]] bool HasAvailableSubCommands() const;
  [[nodiscard]] bool IsAvailableCommand() const;
  // The width of the name column in the parent's list of commands.
  [[nodiscard]] std::size_t NamePadding() const;

  // This command's own flags (with, once it runs, the persistent flags it inherits).
  FlagSet& Flags() { return flags_; }
  [[nodiscard]] const FlagSet& Flags() const { return flags_; }
  // Flags that this command's subcommands accept as well.
  FlagSet& PersistentFlags() { return persistentFlags_; }
  [[nodiscard]] const FlagSet& PersistentFlags() const { return persistentFlags_; }
  // The flags defined on this command, and those inherited from its parents.
  [[nodiscard]] FlagSet LocalFlags() const;
  [[nodiscard]] FlagSet InheritedFlags() const;
  core::Status MarkFlagRequired(std::string_view name) { return flags_.MarkRequired(name); }

  // Writers and reader; unset ones are the parent's, and at the root the
  // process's standard streams.
  void SetOut(std::ostream& out) { out_ = &out; }
  void SetErr(std::ostream& err) { err_ = &err; }
  void SetIn(std::istream& in) { in_ = &in; }
  [[nodiscard]] std::ostream& OutOrStdout() const;
  [[nodiscard]] std::ostream& ErrOrStderr() const;
  [[nodiscard]] std::istream& InOrStdin() const;

  [[nodiscard]] std::string UsageString() const;
  [[nodiscard]] std::string HelpString() const;

  // Runs a command line (the arguments after the program's name) on this
  // tree: selects the command, parses its flags in command-line order, checks
  // its arguments and required flags and runs it. Help and version requests
  // are answered here. Failures are reported on the error writer ("Error: "
  // and the message, then the command's usage) and returned.
  core::Status Execute(const std::vector<std::string>& args);

 private:
  std::vector<std::unique_ptr<Command>> commands_;
  Command* parent_ = nullptr;
  std::size_t commandsMaxNameLen_ = 0;
  FlagSet flags_;
  FlagSet persistentFlags_;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  std::istream* in_ = nullptr;
};

}  // namespace velquarin::cli
