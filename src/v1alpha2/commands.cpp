/*
 * Assembles the current API's top-level commands, each built from the same file system and
 * environment. When the environment switches on the resource-files feature, ShowResourceFileFlags
 * is applied to each top-level command once all are built.
 */
#include "v1alpha2/commands.hpp"

#include "command/cobra_flags/resource_file.hpp"
#include "config/config.hpp"
#include "features/features.hpp"
#include "login/login.hpp"
#include "v1alpha2/completion/completion.hpp"
#include "v1alpha2/connection/connection.hpp"
#include "v1alpha2/pipeline/pipeline.hpp"
#include "v1alpha2/secret/secret.hpp"
#include "v1alpha2/stream/stream.hpp"

namespace velquarin::v1alpha2 {

std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs,
                                                    const appconfig::Environment& env) {
  std::vector<std::unique_ptr<cli::Command>> commands;
  commands.push_back(config::NewConfigCommand(fs, env));
  commands.push_back(connection::NewConnectionCommand(fs, env));
  commands.push_back(login::NewBrowserLoginCommand(fs, env));
  commands.push_back(pipeline::NewPipelineCommand(fs, env));
  commands.push_back(stream::NewStreamCommand(fs, env));
  commands.push_back(secret::NewSecretCommand(fs, env));
  commands.push_back(completion::NewCompletionCommand());
  if (features::FeaturesFromEnv(env.Features).Enabled(features::ResourceFiles)) {
    // This runs after every push, so completion, added last, is covered too.
    for (const auto& top : commands) command::cobra_flags::ShowResourceFileFlags(*top);
  }
  return commands;
}

}  // namespace velquarin::v1alpha2
