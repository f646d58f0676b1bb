/*
 * Builds the pipeline create command and the action behind it. The first callback given to
 * NewRunFunc takes the SQL argument, validates the request and opens any job file. The action then
 * sends one create request for SQL, or for a custom job creates the pipeline and uploads its file
 * through the data plane. A State shared by both closures carries the request, the opened file and
 * the chosen output format from flag parsing to the action.
 */
#include "v1alpha2/pipeline/create.hpp"

#include <vector>

#include "command/cobra_flags/resource_file.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/pipeline/format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

namespace api = velquarin::service::v1alpha2::pipeline;

// Each predicate holds only when exactly one of Sql and JobFile is set; when both or neither are
// set, both return false.
bool isSqlPipeline(const CreatePipelineRequest& request) { return !request.Sql.empty() && request.JobFile.empty(); }
bool isCustomPipeline(const CreatePipelineRequest& request) { return request.Sql.empty() && !request.JobFile.empty(); }

}  // namespace

// Every problem is collected before returning, so a request with no name and neither SQL nor job
// file reports two messages.
core::Status CreatePipelineRequest::Validate() const {
  std::vector<std::string> messages;
  if (Name.empty()) messages.emplace_back("name is required");
  if (Sql.empty() && JobFile.empty()) {
    messages.emplace_back(
        "must provide a SQL query using the sql argument or -f/--file flag, or provide a custom jar using the "
        "--job-file flag");
  } else if (!Sql.empty() && !JobFile.empty()) {
    messages.emplace_back("must provide either a SQL query or a custom jar, not both");
  }
  if (messages.empty()) return core::Ok();
  std::string text;
  // A newline goes only between messages, so two messages give "name is required\nmust provide
  // ..." with no leading or trailing line break.
  for (const auto& message : messages) text += (text.empty() ? "" : "\n") + message;
  return core::Fail(std::move(text));
}

core::Status CreatePipeline(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                            const appconfig::ClientPtr& dataPlane, const CreatePipelineRequest& request,
                            const JobFilePtr& jobFile) {
  const auto pipelines = api::NewControlPlaneClient(controlPlane);
  if (isSqlPipeline(request)) {
    auto pipeline = pipelines->Create(
        api::CreateSqlPipelineRequest{.Name = request.Name, .Description = request.Description, .Sql = request.Sql});
    if (!pipeline) return core::Fail(pipeline.error());
    return format.Format(out, *pipeline);
  }
  // Reached when both or neither of Sql and JobFile are set; through the command, Validate has
  // already refused such a request before the action runs.
  if (!isCustomPipeline(request)) return core::Fail("must provide exactly one of sql or job file");

  // A file the command already opened is reused; otherwise it is opened here, before the create
  // request, so an unreadable file fails before anything exists on the platform.
  JobFilePtr file = jobFile;
  if (!file) {
    auto opened = OpenJobFile(request.JobFile);
    if (!opened) return core::Fail(opened.error());
    file = std::move(*opened);
  }
  // The local job-file path is not part of this request; the file itself goes up after the
  // pipeline exists.
  auto pipeline = pipelines->CreateCustom(api::CreateCustomPipelineRequest{
      .Name = request.Name, .Description = request.Description, .JobArguments = request.JobArguments});
  if (!pipeline) return core::Fail(pipeline.error());
  // A failure from here on leaves the new pipeline on the platform, without its job file.
  if (auto uploaded = UploadJobFile(controlPlane, dataPlane, *pipeline, file); !uploaded) return uploaded;
  return format.Format(out, *pipeline);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories) {
  struct State {
    CreatePipelineRequest Request;
    JobFilePtr JobFile;
    formats::OutputFormatPtr Format;
  };
  auto command = NewSubcommand("create <sql>", "Create a new pipeline", {"new"});
  // Both closures hold this State, so values written by flag parsing and the first callback are
  // what the action sees.
  auto state = std::make_shared<State>();
  command::cobra_flags::AcceptNewResource(*command, factories.Fs(), state->Request);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainPipelineCreatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Request.Name), "name", "", "pipeline name");
  flags.Var(cli::NewStringValue(state->Request.Description), "description", "", "pipeline description");
  flags.Var(cli::NewStringValue(state->Request.JobFile), "job-file", "", "path to custom job file");
  flags.Var(cli::NewStringValue(state->Request.JobArguments), "job-arguments", "",
            "arguments to pass to main() method of custom job file");
  command->RunE = NewRunFunc(
      factories, Clients::BothPlanes,
      [state](const cli::Command& cmd, const std::vector<std::string>& args) -> core::Status {
        // When given, argument 0 overwrites any SQL already in the request, and "-" reads it from
        // standard input.
        if (auto taken = TakeSqlArgument(args, 0, cmd.InOrStdin(), state->Request.Sql); !taken) return taken;
        if (auto valid = state->Request.Validate(); !valid) return valid;
        // Opened after validation but before any request, so a bad path fails with nothing
        // created; an empty path yields nullptr and the action takes the SQL route.
        auto jobFile = OpenJobFile(state->Request.JobFile);
        if (!jobFile) return core::Fail(jobFile.error());
        state->JobFile = std::move(*jobFile);
        return core::Ok();
      },
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane, state->Request,
                      state->JobFile);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
