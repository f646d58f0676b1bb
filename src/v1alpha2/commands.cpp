#include "v1alpha2/commands.hpp"

#include "config/config.hpp"
#include "login/login.hpp"
#include "v1alpha2/completion/completion.hpp"
#include "v1alpha2/connection/connection.hpp"
#include "v1alpha2/pipeline/pipeline.hpp"
#include "v1alpha2/secret/secret.hpp"
#include "v1alpha2/stream/stream.hpp"

namespace velquarin::v1alpha2 {

std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs) {
  std::vector<std::unique_ptr<cli::Command>> commands;
  commands.push_back(config::NewConfigCommand(fs));
  commands.push_back(connection::NewConnectionCommand(fs));
  commands.push_back(login::NewBrowserLoginCommand(fs));
  commands.push_back(pipeline::NewPipelineCommand(fs));
  commands.push_back(stream::NewStreamCommand(fs));
  commands.push_back(secret::NewSecretCommand(fs));
  commands.push_back(completion::NewCompletionCommand());
  return commands;
}

}  // namespace velquarin::v1alpha2
