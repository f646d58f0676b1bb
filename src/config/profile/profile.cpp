/*
 * The profile group. List prints a table of the configuration's profiles, their accounts and which
 * one is active. Activate makes a named profile the active one in the configuration file, and
 * prompts for the name when none is given. Both objects get the loaded configuration through
 * AcceptConfig before Run, by way of BindCommandRunner with the configuration-file option. The
 * New* helpers fill in the streams and file system, and NewProfileCommand binds them to the
 * process's standard streams.
 */
#include "config/profile/profile.hpp"

#include <iostream>

#include "appconfig/flags.hpp"
#include "appconfig/options.hpp"
#include "appconfig/yaml_io.hpp"
#include "cli/output.hpp"
#include "command/cobra_flags/flag_support.hpp"
#include "command/completion.hpp"
#include "formats/plain/printer.hpp"
#include "util/pad.hpp"

namespace velquarin::config::profile {
namespace {

// The width of the name and account columns; a single space separates columns.
constexpr std::size_t kColumn = 20;

bool IsProfileName(const std::string& name) {
  // Names the table never lists, even when the file has profiles so named.
  return name != "_args" && name != "version" && name != "active-profile";
}

std::unique_ptr<cli::Command> NewProfileSubcommand(std::string use, std::string shortHelp) {
  auto command = std::make_unique<cli::Command>(std::move(use));
  command->Short = std::move(shortHelp);
  // Arguments here are profile names, so the shell offers no completions at all.
  command->ValidArgsFunction = command::DisableFileCompletion;
  return command;
}

}  // namespace

core::Status List::AcceptConfig(const appconfig::ConfigPtr& config) {
  Conf = config;
  return core::Ok();
}

core::Status List::Run() {
  using formats::plain::PlainPrinter;
  *out << util::PadRight("profile name", kColumn) << ' ' << util::PadRight("account", kColumn) << " active\n";
  // Rows follow the iteration order of Profiles; a null profile entry prints an empty account.
  for (const auto& [name, profile] : Conf->Profiles) {
    if (!IsProfileName(name)) continue;
    // Names and accounts are the file's text: escape sequences in them are
    // shown, not obeyed, and a line break cannot start a row of its own.
    *out << PlainPrinter::Cell(name, kColumn) << ' ' << PlainPrinter::Cell(profile ? profile->Account : "", kColumn)
         << ' ' << (name == Conf->ProfileName ? "true" : "false") << '\n';
  }
  return core::Ok();
}

core::Status Activate::AcceptConfig(const appconfig::ConfigPtr& config) {
  Config = config;
  return core::Ok();
}

core::Status Activate::Run() {
  const auto& args = Config->Args;
  // More than one argument is an error; no argument means the user is prompted.
  if (args.size() > 1) return core::Fail(command::ErrWrongNumberOfArgs);
  std::string name = args.empty() ? "" : args.front();
  // Repeats until the answer is non-blank, so an empty or whitespace-only line prompts again.
  while (name.empty()) {
    *out << "Enter a profile name to activate: ";
    // Flushed before reading so the prompt shows while waiting for input; a failed flush ends the
    // command.
    if (auto flushed = cli::FlushChecked(*out); !flushed) return flushed;
    auto line = in->ReadLine();
    if (line.error) return core::Fail(*line.error);
    // Surrounding whitespace is dropped, so " dev " activates dev.
    name = command::cobra_flags::TrimSpace(line.text);
  }
  // The name is checked inside the update callback against the configuration being updated; a name
  // missing from Profiles fails with NoSuchProfileError, and ProfileName is then not set.
  return appconfig::UpdateConfigFile(*Config, *fs, [&name](appconfig::Config& config) -> core::Status {
    if (!config.Profiles.contains(name)) return core::Fail(appconfig::NoSuchProfileError{name}.AsError());
    config.ProfileName = name;
    return core::Ok();
  });
}

std::shared_ptr<List> NewList(std::ostream& out) {
  auto list = std::make_shared<List>();
  list->out = &out;
  return list;
}

std::shared_ptr<Activate> NewActivate(util::fs::FileSystemPtr fs, std::istream& in, std::ostream& out) {
  auto activate = std::make_shared<Activate>();
  activate->fs = std::move(fs);
  activate->in = std::make_shared<util::LineReader>(in);
  activate->out = &out;
  return activate;
}

std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env) {
  auto command = NewProfileSubcommand("list", "List profiles");
  command->Aliases = {"ls"};
  command->RunE = command::BindCommandRunner(std::move(list), {appconfig::WithConfFileSupport(std::move(fs), env)});
  return command;
}

std::unique_ptr<cli::Command> NewActivateCommand(std::shared_ptr<Activate> activate, util::fs::FileSystemPtr fs,
                                                 const appconfig::Environment& env) {
  auto command = NewProfileSubcommand("activate [profile]", "Mark an existing profile as active");
  // Of the two subcommands, only activate adds the configuration-file flag.
  command->Flags().AddFlag(appconfig::NewFlagConfFile());
  command->RunE = command::BindCommandRunner(std::move(activate), {appconfig::WithConfFileSupport(std::move(fs), env)});
  return command;
}

std::unique_ptr<cli::Command> NewProfileCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("profile");
  group->Aliases = {"prof"};
  group->Short = "Manage configuration profiles";
  // Each subcommand gets its own object; only the fs pointer and env are shared between them.
  group->AddCommand(NewListCommand(NewList(std::cout), fs, env));
  group->AddCommand(NewActivateCommand(NewActivate(fs, std::cin, std::cout), fs, env));
  return group;
}

}  // namespace velquarin::config::profile
