/*
 * Builds the legacy pipeline command group: it constructs the command objects bound to the given
 * streams and hangs each behind a subcommand that declares its flags. Create and Get start out
 * with a plain format, and only these two take the output flag, handed the object's own format
 * member and the same plain layout as default. Delete reuses the generic v1alpha1::Delete with
 * DeletePipeline, and list reuses command::List with ListPipelines and the table layout. Every
 * text flag here is declared with an empty default, which fits FlagText reading back only the
 * given text.
 */
#include "v1alpha1/pipeline/pipeline.hpp"

#include <iostream>

#include "command/object_command.hpp"
#include "formats/flag.hpp"
#include "v1alpha1/object_command.hpp"
#include "v1alpha1/pipeline/format.hpp"

namespace velquarin::v1alpha1::pipeline {

Create::Create(std::istream& in, std::ostream& out)
    : in(in), out(out), format(std::make_shared<PlainPipelineCreatedFormat>()) {}
Get::Get(std::ostream& out) : out(out), format(std::make_shared<PlainPipelineFormat>()) {}
// Update holds no format: it writes its own confirmation line.
Update::Update(std::istream& in, std::ostream& out) : in(in), out(out) {}

std::shared_ptr<Create> NewCreate(std::istream& in, std::ostream& out) { return std::make_shared<Create>(in, out); }
std::shared_ptr<Get> NewGet(std::ostream& out) { return std::make_shared<Get>(out); }
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out) {
  // With this noun the confirmation reads "Deleted pipeline <id>".
  return std::make_shared<v1alpha1::Delete>(out, "pipeline", DeletePipeline);
}
std::shared_ptr<command::List> NewList(std::ostream& out) {
  // Each List gets its own table format, since that object counts rows to place the header.
  return std::make_shared<command::List>(out, std::make_shared<PlainPipelineListFormat>(), ListPipelines);
}
std::shared_ptr<Update> NewUpdate(std::istream& in, std::ostream& out) { return std::make_shared<Update>(in, out); }
std::shared_ptr<Activate> NewActivate(std::ostream& out) { return std::make_shared<Activate>(out); }
std::shared_ptr<Deactivate> NewDeactivate(std::ostream& out) { return std::make_shared<Deactivate>(out); }

namespace {

void AddNameAndDescription(cli::Command& command) {
  // Given empty, --name reads the same as absent, which Create refuses.
  command.Flags().String("name", "", "", "pipeline name");
  command.Flags().String("description", "", "", "pipeline description");
}

void AddVersion(cli::Command& command) {
  // When not given, the empty version is passed on to the service as is.
  command.Flags().String("version", "", "", "pipeline version, either a tag (latest, active) or a number");
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command =
      command::NewObjectCommand("create <sql>", {"new"}, "Create a new pipeline", create, std::move(fs), env);
  formats::AddOutputFlag(*command, create->format, std::make_shared<PlainPipelineCreatedFormat>());
  AddNameAndDescription(*command);
  return command;
}

std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env) {
  auto command =
      command::NewObjectCommand("get <id>", {"show"}, "Get the definition for a pipeline", get, std::move(fs), env);
  formats::AddOutputFlag(*command, get->format, std::make_shared<PlainPipelineFormat>());
  AddVersion(*command);
  return command;
}

std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  // No output flag: the update is confirmed as plain text by Update::Run.
  auto command = command::NewObjectCommand("update <id> <sql>", {}, "Update an existing pipeline", std::move(update),
                                           std::move(fs), env);
  AddNameAndDescription(*command);
  return command;
}

std::unique_ptr<cli::Command> NewActivateCommand(std::shared_ptr<Activate> activate, util::fs::FileSystemPtr fs,
                                                 const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("activate <id>", {"run"}, "Activate a pipeline", std::move(activate),
                                           std::move(fs), env);
  AddVersion(*command);
  // The declared false is never read; Switch::AcceptConfig sets Force only when the flag's text is
  // exactly "true".
  command->Flags().Bool("force", "", false, "if force is set, activate a pipeline without restoring states");
  return command;
}

std::unique_ptr<cli::Command> NewDeactivateCommand(std::shared_ptr<Deactivate> deactivate, util::fs::FileSystemPtr fs,
                                                   const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("deactivate <id>", {"stop"}, "Deactivate a pipeline", std::move(deactivate),
                                           std::move(fs), env);
  AddVersion(*command);
  command->Flags().Bool("force", "", false, "if force is set, deactivate the pipeline without creating a savepoint");
  return command;
}

std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  // The group itself has no command object; its aliases and short text are set directly.
  auto group = std::make_unique<cli::Command>("pipeline");
  group->Aliases = {"pl"};
  group->Short = "Manage pipelines";
  // Standard input is bound only to create and update, which read it when the SQL argument is "-".
  group->AddCommand(NewCreateCommand(NewCreate(std::cin, std::cout), fs, env));
  group->AddCommand(NewGetCommand(NewGet(std::cout), fs, env));
  group->AddCommand(NewDeleteCommand(NewDelete(std::cout), fs, env));
  group->AddCommand(command::NewListCommand("List pipelines", NewList(std::cout), fs, env));
  group->AddCommand(NewUpdateCommand(NewUpdate(std::cin, std::cout), fs, env));
  group->AddCommand(NewActivateCommand(NewActivate(std::cout), fs, env));
  group->AddCommand(NewDeactivateCommand(NewDeactivate(std::cout), fs, env));
  return group;
}

}  // namespace velquarin::v1alpha1::pipeline
