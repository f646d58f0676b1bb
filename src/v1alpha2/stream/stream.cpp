/*
 * Assembles the `stream` command group. Standard factories built from fs and env are shared by
 * every subcommand except the listing, which gets fs and env directly.
 */
#include "v1alpha2/stream/stream.hpp"

#include <iostream>

namespace velquarin::v1alpha2::stream {

std::unique_ptr<cli::Command> NewStreamCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("stream");
  group->Short = "Manage streams";

  // The factories are built once, so all subcommands resolve config and clients the same way.
  const auto factories = Factories::Standard(fs, env);
  group->AddCommand(NewCreateCommand(CreateStream, factories));
  // The listing writes to the process's standard output, not the command's writer.
  group->AddCommand(NewListSubcommand("List streams", NewList(std::cout), fs, env));
  group->AddCommand(NewGetCommand(GetStream, factories));
  group->AddCommand(NewDeleteCommand(DeleteStream, factories));
  group->AddCommand(NewUpdateCommand(UpdateStream, factories));
  group->AddCommand(NewClearCommand(ClearStream, factories));
  group->AddCommand(NewPreviewCommand(Preview, factories));
  return group;
}

}  // namespace velquarin::v1alpha2::stream
