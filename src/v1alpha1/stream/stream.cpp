/*
 * Builds the legacy stream command group. Factories make the command objects with their default
 * plain formats, and the New...Command functions bind flags to those objects' fields and wrap them
 * in subcommands. The --field and --prop values are written straight into Create's and Update's
 * Schema and Properties, which AcceptConfig and Run then read. NewStreamCommand wires all five
 * commands to standard output.
 */
#include "v1alpha1/stream/stream.hpp"

#include <iostream>

#include "cli/value.hpp"
#include "command/object_command.hpp"
#include "formats/flag.hpp"
#include "v1alpha1/object_command.hpp"
#include "v1alpha1/stream/format.hpp"

namespace velquarin::v1alpha1::stream {

// The format set here is the one passed by reference to AddOutputFlag below, along with a fresh
// plain default of the same kind.
Create::Create(std::ostream& out) : out(out), format(std::make_shared<PlainStreamCreatedFormat>()) {}
Get::Get(std::ostream& out) : out(out), format(std::make_shared<PlainStreamFormat>()) {}
Update::Update(std::ostream& out) : out(out), format(std::make_shared<PlainStreamUpdatedFormat>()) {}

std::shared_ptr<Create> NewCreate(std::ostream& out) { return std::make_shared<Create>(out); }
std::shared_ptr<command::List> NewList(std::ostream& out) {
  // List is the shared command::List, given the list format and ListStreams as its page function.
  return std::make_shared<command::List>(out, std::make_shared<PlainStreamListFormat>(), ListStreams);
}
std::shared_ptr<Get> NewGet(std::ostream& out) { return std::make_shared<Get>(out); }
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out) {
  // Delete is the shared v1alpha1 command, given the resource word "stream" and DeleteStream.
  return std::make_shared<v1alpha1::Delete>(out, "stream", DeleteStream);
}
std::shared_ptr<Update> NewUpdate(std::ostream& out) { return std::make_shared<Update>(out); }

namespace {

// --name, --description, --type, --connection-id, --field and --prop, in this order.
void AddDefinitionFlags(cli::Command& command, std::vector<std::string>& schema,
                        std::map<std::string, std::string>& properties, const char* propUsage) {
  command.Flags().String("name", "", "", "stream name");
  command.Flags().String("description", "", "", "stream description");
  command.Flags().String("type", "", "", "stream type (e.g. internal, external)");
  command.Flags().String("connection-id", "", "", "connection id");
  // --field fills schema as a list of strings, and --prop fills properties as key=value pairs.
  command.Flags().Var(cli::NewStringArrayValue(schema), "field", "", "stream schema field definitions");
  command.Flags().Var(cli::NewStringToStringValue(properties), "prop", "", propUsage);
}

}  // namespace

core::Result<std::unique_ptr<cli::Command>> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                                             const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("create", {"new"}, "Create a new stream", create, std::move(fs), env);
  formats::AddOutputFlag(*command, create->format, std::make_shared<PlainStreamCreatedFormat>());
  // Create's flags are bound to the same object that NewCreate built, so Run sees what the parser
  // stored.
  AddDefinitionFlags(*command, create->Schema, create->Properties, "stream properties");
  // type is not marked required here, but AcceptConfig still refuses an empty --type.
  if (auto marked = MarkFlagsRequired(*command, {"name", "connection-id", "field"}); !marked)
    return core::Fail(marked.error());
  return command;
}

std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("get <id>", {}, "Get a stream", get, std::move(fs), env);
  formats::AddOutputFlag(*command, get->format, std::make_shared<PlainStreamFormat>());
  return command;
}

std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("update <id>", {}, "Update an existing stream", update, std::move(fs), env);
  formats::AddOutputFlag(*command, update->format, std::make_shared<PlainStreamUpdatedFormat>());
  // Update takes the same definition flags, with a different usage text for --prop.
  AddDefinitionFlags(*command, update->Schema, update->Properties, "property name and value");
  // --delete-prop is only on update; Run turns each key into a null entry in the request.
  command->Flags().Var(cli::NewStringArrayValue(update->DeleteProperties), "delete-prop", "", "delete a property");
  return command;
}

core::Result<std::unique_ptr<cli::Command>> NewStreamCommand(const util::fs::FileSystemPtr& fs,
                                                             const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("stream");
  group->Short = "Manage streams";
  // Only create returns a result, because marking its flags required can fail.
  auto create = NewCreateCommand(NewCreate(std::cout), fs, env);
  if (!create) return core::Fail(create.error());
  group->AddCommand(std::move(*create));
  // Subcommands are added in the order create, list, get, delete, update.
  group->AddCommand(command::NewListCommand("List streams", NewList(std::cout), fs, env));
  group->AddCommand(NewGetCommand(NewGet(std::cout), fs, env));
  group->AddCommand(NewDeleteCommand(NewDelete(std::cout), fs, env));
  group->AddCommand(NewUpdateCommand(NewUpdate(std::cout), fs, env));
  return group;
}

}  // namespace velquarin::v1alpha1::stream
