// Running a command line. CLI11 reads the tokens: it selects subcommands by
// name or alias, tells flags from positional arguments, collects each flag's
// value and hands it over at once (trigger_on_parse), so that values act in
// command-line order. Around it, this file gives the command line the
// behaviour of GNU-style tools and maps every parser failure to its text.

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/command.hpp"
#include "cli/output.hpp"
#include "cli/parse_errors.hpp"
#include "util/terminal.hpp"

namespace velquarin::cli {
namespace {

// Two tokens CLI11 would read differently are marked with a NUL, which no
// process argument can hold: "++", which would end a subcommand, gets one in
// front; "--name=" gets one as its value, since an empty value would make the
// flag take the next argument. Every text read back drops a leading NUL.
constexpr char kMark = '\0';

std::string Escape(const std::string& token) {
  if (token == "++") return std::string(1, kMark) + token;
  if (token.size() > 3 && token.starts_with("--") && token.find('=') == token.size() - 1) return token + kMark;
  return token;
}

std::string Unescape(std::string text) {
  if (!text.empty() && text.front() == kMark) text.erase(0, 1);
  return text;
}

// Thrown out of a flag's callback to stop the parser at the first bad value.
struct ParseFailure {
  core::Error error;
};

// Takes every positional argument and keeps "--" inside the command that met it.
constexpr int kEverything = CLI::detail::expected_max_vector_size;

void InitDefaultHelpFlag(Command& command) {
  if (command.Flags().Lookup("help") != nullptr) return;
  const std::string name = command.Name();
  const std::string shorthand = command.Flags().ShorthandLookup("h") == nullptr ? "h" : "";
  command.Flags().Bool("help", shorthand, false, "help for " + (name.empty() ? "this command" : name));
}

void InitDefaultVersionFlag(Command& command) {
  if (command.Version.empty() || command.Flags().Lookup("version") != nullptr) return;
  const std::string name = command.Name();
  const std::string shorthand = command.Flags().ShorthandLookup("v") == nullptr ? "v" : "";
  command.Flags().Bool("version", shorthand, false, "version for " + (name.empty() ? "this command" : name));
}

void MergePersistentFlags(Command& command) {
  command.Flags().AddFlagSet(command.PersistentFlags());
  for (Command* ancestor = command.Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
    command.Flags().AddFlagSet(ancestor->PersistentFlags());
  }
}

// Readies every command of the tree; the first mistake in building it is the result.
core::Status Prepare(Command& command) {
  if (command.Name().empty()) return core::Fail("a command has an empty use line");
  MergePersistentFlags(command);
  InitDefaultHelpFlag(command);
  InitDefaultVersionFlag(command);
  for (const FlagSet* set : {&command.PersistentFlags(), &command.Flags()}) {
    if (set->BuildError()) return std::unexpected(*set->BuildError());
  }
  for (const auto& child : command.Commands()) {
    if (auto prepared = Prepare(*child); !prepared) return prepared;
  }
  return core::Ok();
}

bool IsTrue(const Flag* flag) { return flag != nullptr && flag->Value->String() == "true"; }

class Engine {
 public:
  explicit Engine(Command& root) : root_(root), app_(std::make_unique<CLI::App>("", root.Name())) {}

  core::Status Execute(const std::vector<std::string>& args);

 private:
  struct Node {
    Command* command = nullptr;
    CLI::App* app = nullptr;
    CLI::Option* positional = nullptr;
  };
  // A flag value CLI11 handed over, as it was given.
  struct Event {
    const Command* owner;
    Flag* flag;
    std::string given;  // "--name" or "-n"
    std::string value;
  };

  void Build(Command& command, CLI::App& app, const std::vector<std::string>& words);
  void AddOption(CLI::App& app, Command& owner, const FlagPtr& flag, bool shorthand);
  void Apply(const Command& owner, Flag& flag, std::string given, std::string value);
  [[nodiscard]] std::vector<const Node*> Chain() const;
  [[nodiscard]] static std::vector<std::string> Positionals(const Node& node);
  std::optional<core::Error> FlagError(const std::vector<const Node*>& chain, const Node& selected,
                                       std::optional<core::Error> parseError);
  core::Status Run(Command& command);
  core::Status Fail(const Command& command, core::Error error) const;

  Command& root_;
  std::unique_ptr<CLI::App> app_;
  std::map<const CLI::App*, Node> nodes_;
  std::vector<Event> events_;
};

// Only the subcommands whose name or alias is one of the words are built:
// CLI11 selects a subcommand, or stops taking values at one, only on a word
// equal to its name, so the others cannot change the parse, and building the
// whole tree would cost most of a short run's time.
void Engine::Build(Command& command, CLI::App& app, const std::vector<std::string>& words) {
  app.set_help_flag();
  app.allow_extras();
  app.require_subcommand(0, 1);  // a word equal to a command's name after a command stays an argument
  for (const FlagPtr& flag : command.Flags().Flags()) {
    AddOption(app, command, flag, false);
    if (!flag->Shorthand.empty()) AddOption(app, command, flag, true);
  }
  CLI::Option* positional =
      app.add_option("_args")->expected(kEverything, kEverything)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  nodes_[&app] = Node{&command, &app, positional};
  const auto named = [&words](const std::string& name) { return std::ranges::find(words, name) != words.end(); };
  for (const auto& child : command.Commands()) {
    if (!named(child->Name()) && std::ranges::none_of(child->Aliases, named)) continue;
    CLI::App* sub = app.add_subcommand(child->Name());
    for (const std::string& alias : child->Aliases) sub->alias(alias);
    Build(*child, *sub, words);
  }
}

// The long and the one-letter form are separate options, so that a value
// knows how it was given: "-n=v" reaches a one-letter form as "=v".
void Engine::AddOption(CLI::App& app, Command& owner, const FlagPtr& flag, bool shorthand) {
  const std::string given = shorthand ? "-" + flag->Shorthand : "--" + flag->Name;
  const bool takesValue = flag->NoOptDefVal.empty();
  CLI::Option* option = app.add_option(
      given, [this, &owner, flag = flag.get(), given, takesValue, shorthand](const CLI::results_t& results) {
        std::string value = results.empty() ? std::string() : Unescape(results.back());
        if (shorthand && takesValue && value.size() > 1 && value.front() == '=') value.erase(0, 1);
        // Given without "=value", CLI11 reports a flag-like option as "true".
        if (!takesValue && value == "true") value = flag->NoOptDefVal;
        Apply(owner, *flag, given, std::move(value));
        return true;
      });
  option->trigger_on_parse()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  if (takesValue) {
    option->type_size(1)->expected(1);
  } else {
    option->expected(0);
  }
}

void Engine::Apply(const Command& owner, Flag& flag, std::string given, std::string value) {
  if (auto set = flag.Value->Set(value); !set) throw ParseFailure{InvalidFlagValue(value, flag, set.error())};
  flag.Changed = true;
  events_.push_back(Event{&owner, &flag, std::move(given), std::move(value)});
}

std::vector<const Engine::Node*> Engine::Chain() const {
  std::vector<const Node*> chain;
  for (const CLI::App* app = app_.get(); app != nullptr;) {
    chain.push_back(&nodes_.at(app));
    const auto parsed = app->get_subcommands();
    app = parsed.empty() ? nullptr : parsed.front();
  }
  return chain;
}

std::vector<std::string> Engine::Positionals(const Node& node) {
  std::vector<std::string> args;
  for (const std::string& result : node.positional->results()) args.push_back(Unescape(result));
  return args;
}

// The first flag failure in command-line order: an unknown flag CLI11 left
// over, a bad value, or a flag given at another command's level that the
// selected command does not have. A flag given there that it does have (help)
// counts for it.
std::optional<core::Error> Engine::FlagError(const std::vector<const Node*>& chain, const Node& selected,
                                             std::optional<core::Error> parseError) {
  for (const Node* node : chain) {
    for (const std::string& token : node->app->remaining()) {
      if (token != "--") return UnknownFlag(token);
    }
  }
  if (parseError) return parseError;
  FlagSet& flags = selected.command->Flags();
  for (const Event& event : events_) {
    if (flags.Lookup(event.flag->Name) == event.flag) continue;
    Flag* same = flags.Lookup(event.flag->Name);
    if (same == nullptr) return UnknownFlag(event.given);
    if (auto set = same->Value->Set(event.value); !set) return InvalidFlagValue(event.value, *same, set.error());
    same->Changed = true;
  }
  return std::nullopt;
}

core::Status Engine::Fail(const Command& command, core::Error error) const {
  std::ostream& err = command.ErrOrStderr();
  if (error.As<OutputLost>() != nullptr) {
    err << util::EscapeControls(error.message()) << "\n";
    err.flush();
    return std::unexpected(std::move(error));
  }
  if (!command.SilenceErrors && !root_.SilenceErrors) err << util::ErrorLine(error.message());
  if (!command.SilenceUsage && !root_.SilenceUsage) err << command.UsageString() << "\n";
  err.flush();
  return std::unexpected(std::move(error));
}

core::Status AnswerCompletion(Command& root, const std::vector<std::string>& args) {
  const Completions completions = Complete(root, std::vector<std::string>(args.begin() + 1, args.end()));
  std::ostream& out = root.OutOrStdout();
  for (const std::string& candidate : completions.Candidates) out << candidate << "\n";
  out << ":" << static_cast<unsigned>(completions.Directive) << "\n";
  return FlushChecked(out);
}

core::Status Engine::Execute(const std::vector<std::string>& args) {
  if (auto prepared = Prepare(root_); !prepared) return prepared;
  if (!args.empty() && args.front() == kCompleteRequest) return AnswerCompletion(root_, args);
  try {
    Build(root_, *app_, args);
  } catch (const CLI::Error& e) {
    return core::Failf("cannot build the command line of {}: {}", root_.Name(), e.what());
  }

  std::vector<std::string> pending;
  pending.reserve(args.size());
  for (auto it = args.rbegin(); it != args.rend(); ++it) pending.push_back(Escape(*it));
  std::optional<core::Error> parseError;
  try {
    app_->parse(pending);
  } catch (const ParseFailure& failure) {
    parseError = failure.error;
  } catch (const CLI::ArgumentMismatch&) {
    // Only a flag that is the last word can lack its value.
    parseError = FlagNeedsArgument(args.empty() ? std::string() : args.back());
  } catch (const CLI::Error& e) {
    parseError = core::Error(e.what());
  }

  // Positional words stop the choice of subcommands where they first appear.
  const std::vector<const Node*> chain = Chain();
  const Node* selected = chain.back();
  for (const Node* node : chain) {
    if (node != chain.back() && !Positionals(*node).empty()) {
      selected = node;
      break;
    }
  }
  Command& command = *selected->command;
  std::vector<std::string> positionals = Positionals(*selected);

  if (&command == &root_ && !root_.Args && root_.HasSubCommands() && !positionals.empty()) {
    core::Error error = UnknownCommand(positionals.front(), root_.CommandPath());
    if (!root_.SilenceErrors) {
      root_.ErrOrStderr() << util::ErrorLine(error.message())
                          << fmt::format("Run '{} --help' for usage.\n", root_.CommandPath());
      root_.ErrOrStderr().flush();
    }
    return std::unexpected(std::move(error));
  }
  if (auto error = FlagError(chain, *selected, std::move(parseError))) return Fail(command, std::move(*error));
  command.Flags().SetArgs(positionals);
  return Run(command);
}

core::Status Engine::Run(Command& command) {
  const FlagSet& flags = command.Flags();
  if (IsTrue(flags.Lookup("help"))) {
    command.OutOrStdout() << command.HelpString();
    command.OutOrStdout().flush();
    return core::Ok();
  }
  if (!command.Version.empty() && IsTrue(flags.Lookup("version"))) {
    std::ostream& out = command.OutOrStdout();
    out << fmt::format("{} version {}\n", command.Name(), command.Version);
    if (auto flushed = FlushChecked(out); !flushed) return Fail(command, flushed.error());
    return core::Ok();
  }
  if (!command.Runnable()) {
    command.OutOrStdout() << command.HelpString();
    command.OutOrStdout().flush();
    return core::Ok();
  }
  const std::vector<std::string>& args = flags.Args();
  const PositionalArgs check = command.Args ? command.Args : ArbitraryArgs();
  if (auto checked = check(command, args); !checked) return Fail(command, checked.error());

  std::vector<std::string> missing;
  flags.VisitAll([&](const Flag& flag) {
    if (flag.Required && !flag.Changed) missing.push_back(flag.Name);
  });
  if (!missing.empty()) return Fail(command, RequiredFlagsNotSet(missing));

  if (auto ran = command.RunE(command, args); !ran) return Fail(command, ran.error());
  return core::Ok();
}

}  // namespace

core::Status Command::Execute(const std::vector<std::string>& args) { return Engine(*this).Execute(args); }

}  // namespace velquarin::cli
