/*
 * Builds the connection subcommands. The New* factories make command objects that hold flag
 * values, the output stream and the format. The New*Command functions wrap each object in an
 * object command and bind flags to its members. Every object here writes to std::cout. Only create
 * marks flags required, which can fail, so it and the group return a Result.
 */
#include "v1alpha1/connection/connection.hpp"

#include <iostream>

#include "cli/value.hpp"
#include "command/object_command.hpp"
#include "formats/flag.hpp"
#include "v1alpha1/connection/format.hpp"
#include "v1alpha1/object_command.hpp"

namespace velquarin::v1alpha1::connection {

// Each object starts with its plain layout, which is also given as the plain default to its output
// flag.
Create::Create(util::fs::FileSystemPtr fs, std::ostream& out)
    : fs(std::move(fs)), out(out), format(std::make_shared<PlainConnectionCreatedFormat>()) {}
Get::Get(std::ostream& out) : out(out), format(std::make_shared<PlainConnectionFormat>()) {}
Update::Update(util::fs::FileSystemPtr fs, std::ostream& out)
    : fs(std::move(fs)), out(out), format(std::make_shared<PlainUpdateFormat>()) {}

std::shared_ptr<Create> NewCreate(util::fs::FileSystemPtr fs, std::ostream& out) {
  return std::make_shared<Create>(std::move(fs), out);
}
std::shared_ptr<Get> NewGet(std::ostream& out) { return std::make_shared<Get>(out); }
std::shared_ptr<Update> NewUpdate(util::fs::FileSystemPtr fs, std::ostream& out) {
  return std::make_shared<Update>(std::move(fs), out);
}
// Delete and list are the shared commands, given the word "connection" or the list layout, plus
// the operation declared in the header.
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out) {
  return std::make_shared<v1alpha1::Delete>(out, "connection", DeleteConnection);
}
std::shared_ptr<command::List> NewList(std::ostream& out) {
  // The list layout counts the rows it printed, so each call makes a fresh one.
  return std::make_shared<command::List>(out, std::make_shared<PlainConnectionListFormat>(), ListConnections);
}

namespace {

void AddNameAndDescription(cli::Command& command) {
  command.Flags().String("name", "", "", "connection name");
  command.Flags().String("description", "", "", "connection description");
}

void AddProp(cli::Command& command, std::map<std::string, std::string>& properties) {
  // The value writes into the map given here by reference, which is a member of the command
  // object.
  command.Flags().Var(cli::NewStringToStringValue(properties), "prop", "", "property name and value");
}

}  // namespace

core::Result<std::unique_ptr<cli::Command>> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                                             const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("create", {"new"}, "Create a new connection", create, std::move(fs), env);
  // create->format is handed over together with a fresh plain default of the same layout.
  formats::AddOutputFlag(*command, create->format, std::make_shared<PlainConnectionCreatedFormat>());
  AddNameAndDescription(*command);
  command->Flags().String("type", "", "", "connection type (e.g. kafka)");
  AddProp(*command, create->Properties);
  // Required flags are marked after all of them are defined; a failure here fails the whole
  // connection group.
  if (auto marked = MarkFlagsRequired(*command, {"name", "type", "prop"}); !marked) return core::Fail(marked.error());
  return command;
}

std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("get <id>", {}, "Get a connection", get, std::move(fs), env);
  formats::AddOutputFlag(*command, get->format, std::make_shared<PlainConnectionFormat>());
  return command;
}

std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command =
      command::NewObjectCommand("update <id>", {}, "Update an existing connection", update, std::move(fs), env);
  formats::AddOutputFlag(*command, update->format, std::make_shared<PlainUpdateFormat>());
  AddNameAndDescription(*command);
  AddProp(*command, update->Properties);
  // --delete-prop values go into DeleteProperties, next to the --prop map.
  command->Flags().Var(cli::NewStringArrayValue(update->DeleteProperties), "delete-prop", "", "delete a property");
  return command;
}

core::Result<std::unique_ptr<cli::Command>> NewConnectionCommand(const util::fs::FileSystemPtr& fs,
                                                                 const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("connection");
  group->Aliases = {"conn"};
  group->Short = "Manage connections";
  // Create is built first because it is the only subcommand that can fail; the rest follow in the
  // order they are listed.
  auto create = NewCreateCommand(NewCreate(fs, std::cout), fs, env);
  if (!create) return core::Fail(create.error());
  group->AddCommand(std::move(*create));
  group->AddCommand(NewGetCommand(NewGet(std::cout), fs, env));
  group->AddCommand(NewUpdateCommand(NewUpdate(fs, std::cout), fs, env));
  group->AddCommand(NewDeleteCommand(NewDelete(std::cout), fs, env));
  group->AddCommand(command::NewListCommand("List connections", NewList(std::cout), fs, env));
  return group;
}

}  // namespace velquarin::v1alpha1::connection
