/*
 * Updates a pipeline. The command reads the id and SQL arguments and the name, description and job
 * flags into an UpdatePipelineRequest, validates it, and opens the job file before any request is
 * made. UpdatePipeline then decides the pipeline's kind and sends an SQL or a custom update. After
 * a custom update it uploads the new job file, then prints the result with the chosen format.
 */
#include "v1alpha2/pipeline/update.hpp"

#include <vector>

#include "v1alpha2/pipeline/format.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::pipeline {

namespace api = velquarin::service::v1alpha2::pipeline;

core::Result<api::PipelineType> determineOrQueryType(const UpdatePipelineRequest& request,
                                                     const api::ControlPlaneClient& pipelines) {
  // SQL is checked first, so a request with both SQL and job arguments is treated as an SQL
  // update.
  if (!request.Sql.empty()) return api::PipelineTypeSQL;
  if (!request.JobFile.empty() || !request.JobArguments.empty()) return api::PipelineTypeCustomJar;
  // Only a change of name or description alone gets here, at the cost of one extra read of the
  // stored pipeline.
  auto stored = pipelines.Get(request.Id, "", "");
  if (!stored) return core::Fail(stored.error());
  return api::TypeFromString(stored->Type);
}

core::Status UpdatePipeline(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                            const appconfig::ClientPtr& dataPlane, const UpdatePipelineRequest& request,
                            const JobFilePtr& jobFile) {
  const auto pipelines = api::NewControlPlaneClient(controlPlane);
  JobFilePtr file = jobFile;
  // A caller that did not open the job file itself gets it opened here, before any request is
  // made.
  if (!file) {
    auto opened = OpenJobFile(request.JobFile);
    if (!opened) return core::Fail(opened.error());
    file = std::move(*opened);
  }
  auto type = determineOrQueryType(request, *pipelines);
  if (!type) return core::Fail(type.error());

  if (*type == api::PipelineTypeSQL) {
    auto pipeline = pipelines->Update(api::UpdateSqlPipelineRequest{
        .Id = request.Id, .Name = request.Name, .Description = request.Description, .Sql = request.Sql});
    if (!pipeline) return core::Fail(pipeline.error());
    return format.Format(out, *pipeline);
  }
  if (*type == api::PipelineTypeCustomJar) {
    auto pipeline = pipelines->UpdateCustom(api::UpdateCustomPipelineRequest{.Id = request.Id,
                                                                             .Name = request.Name,
                                                                             .Description = request.Description,
                                                                             .JobArguments = request.JobArguments,
                                                                             .UseNewJobFile = file != nullptr});
    if (!pipeline) return core::Fail(pipeline.error());
    // A failed upload leaves the update applied, with the job file it had.
    if (file) {
      // The upload needs the updated pipeline, so it comes only after the update has succeeded.
      if (auto uploaded = UploadJobFile(controlPlane, dataPlane, *pipeline, file); !uploaded) return uploaded;
    }
    return format.Format(out, *pipeline);
  }
  // Reached when the stored pipeline's type is neither SQL nor custom jar.
  return core::Failf("invalid pipeline type: [{}]. Please contact support", type->Value());
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories) {
  auto command = NewSubcommand("update <id> <sql>", "Update an existing pipeline");
  auto state = AcceptExisting<UpdatePipelineRequest>(*command, factories.Fs());
  // Shared between the check and the run lambdas: the check fills it and the run passes it on.
  auto jobFile = std::make_shared<JobFilePtr>();
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainPipelineUpdatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Record.Name), "name", "", "pipeline name");
  flags.Var(cli::NewStringValue(state->Record.Description), "description", "", "pipeline description");
  flags.Var(cli::NewStringValue(state->Record.JobFile), "job-file", "", "path to custom jar");
  flags.Var(cli::NewStringValue(state->Record.JobArguments), "job-arguments", "", "job arguments for custom jar");
  command->RunE = NewRunFunc(
      factories, Clients::BothPlanes,
      [state, jobFile](const cli::Command& cmd, const std::vector<std::string>& args) -> core::Status {
        // The SQL is the second argument, after the id.
        if (auto taken = TakeSqlArgument(args, 1, cmd.InOrStdin(), state->Record.Sql); !taken) return taken;
        if (auto valid = state->Record.Validate(); !valid) return valid;
        // Opening the file here makes a bad path fail before any request; the action then receives
        // it and does not open it again.
        auto opened = OpenJobFile(state->Record.JobFile);
        if (!opened) return core::Fail(opened.error());
        *jobFile = std::move(*opened);
        return core::Ok();
      },
      [action = std::move(action), state, jobFile](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane, state->Record, *jobFile);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
