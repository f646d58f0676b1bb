/*
 * Builds the legacy command list. The two groups that can fail, connection and stream, are built
 * first, so either error returns before any command is kept; the other three cannot fail and are
 * pushed in between to keep the documented order.
 */
#include "v1alpha1/commands.hpp"

#include "config/config.hpp"
#include "login/login.hpp"
#include "v1alpha1/connection/connection.hpp"
#include "v1alpha1/pipeline/pipeline.hpp"
#include "v1alpha1/stream/stream.hpp"

namespace velquarin::v1alpha1 {

core::Result<std::vector<std::unique_ptr<cli::Command>>> Commands(const util::fs::FileSystemPtr& fs,
                                                                  const appconfig::Environment& env) {
  auto connection = connection::NewConnectionCommand(fs, env);
  if (!connection) return core::Fail(connection.error());
  auto stream = stream::NewStreamCommand(fs, env);
  if (!stream) return core::Fail(stream.error());
  std::vector<std::unique_ptr<cli::Command>> commands;
  commands.push_back(config::NewConfigCommand(fs, env));
  commands.push_back(std::move(*connection));
  commands.push_back(login::NewPrintUrlLoginCommand(fs, env));
  commands.push_back(pipeline::NewPipelineCommand(fs, env));
  commands.push_back(std::move(*stream));
  return commands;
}

}  // namespace velquarin::v1alpha1
