/*
 * Builds pipeline activate (alias run) and deactivate (alias stop). Each takes the pipeline id
 * from the argument or resource file and reads its flags into storage held by the command or a
 * shared struct. At run time it hands the id, version and force to an action, plus task and
 * start-position settings for activate. ActivatePipeline and DeactivatePipeline send these to the
 * control plane and format its answer.
 */
#include "v1alpha2/pipeline/activate.hpp"

#include "command/cobra_flags/string_to_string.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/pipeline/format.hpp"
#include "v1alpha2/pipeline/target.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

namespace api = velquarin::service::v1alpha2::pipeline;

core::Status ActivatePipeline(std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const std::string& id,
                              const std::string& version, bool force, std::optional<std::uint64_t> tasks,
                              std::optional<std::string> taskSize, const StartPositions& startPositions) {
  // Start positions and task size go into the request object, while id, version, force and task
  // count are separate arguments to Activate.
  const api::ActivatePipelineRequest request{.StartPositions = startPositions, .TaskSize = std::move(taskSize)};
  auto response = api::NewControlPlaneClient(controlPlane)->Activate(id, version, force, tasks, request);
  if (!response) return core::Fail(response.error());
  return format.Format(out, *response);
}

core::Status DeactivatePipeline(std::ostream& out, formats::OutputFormat& format,
                                const appconfig::ClientPtr& controlPlane, const std::string& id,
                                const std::string& version, bool force) {
  // Only id, version and force go to Deactivate, and its answer is formatted the same way as
  // activate's.
  auto response = api::NewControlPlaneClient(controlPlane)->Deactivate(id, version, force);
  if (!response) return core::Fail(response.error());
  return format.Format(out, *response);
}

StartPositions BuildStartPositions(const std::map<std::string, std::string>& values,
                                   const std::map<std::string, std::string>& types) {
  StartPositions positions;
  for (const auto& [stream, value] : values) {
    const auto type = types.find(stream);
    // Example: values {s1: a, s2: b} and types {s1: T1, s3: T2} give s1 as {T1, a} and s2 as {TAG,
    // b}.
    positions[stream] = StartPosition{.Type = type != types.end() ? type->second : "TAG", .Value = value};
  }
  return positions;
}

std::unique_ptr<cli::Command> NewActivateCommand(ActivateImpl action, const Factories& factories) {
  // The two maps live in a shared_ptr captured by the run, since the flags write into them after
  // this function returns.
  struct Flags {
    command::cobra_flags::StringMap startPositionTypes;
    command::cobra_flags::StringMap startPositionValues;
  };
  auto command = NewSubcommand("activate <id>", "Activate a pipeline", {"run"});
  // The returned state holds the output format and, once arguments are accepted, the pipeline id
  // in Record.Id.
  auto state = AcceptExistingPipeline(*command, factories.Fs());
  auto flags = std::make_shared<Flags>();
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainPipelineActivatedDeactivatedFormat>());
  std::string& version = AddVersionFlag(*command);
  bool& force = AddForceFlag(*command);
  // Zero is this flag's default, so --tasks 0 reaches the action as not given.
  std::uint64_t& tasks = command->Flags().Uint("tasks", "", 0, "the number of tasks to allocate to the pipeline");
  std::string& taskSize = command->Flags().String("task-size", "", "", "the size of task to allocate");
  command->Flags().AddFlag(command::cobra_flags::NewStartPositionTypesFlag(flags->startPositionTypes));
  command->Flags().AddFlag(command::cobra_flags::NewStartPositionValuesFlag(flags->startPositionValues));
  // The flag values are captured by reference, so the run reads what parsing wrote rather than the
  // defaults present when the command was built.
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), state, flags, &version, &force, &tasks, &taskSize](
                                 cli::Command& cmd, const RunContext& run) {
                               // Zero and empty values stand for "not given".
                               const auto givenTasks = tasks == 0 ? std::nullopt : std::optional(tasks);
                               const auto givenTaskSize = taskSize.empty() ? std::nullopt : std::optional(taskSize);
                               // Positions are rebuilt on each run from both maps; with no value
                               // flags the result is empty.
                               const StartPositions positions =
                                   BuildStartPositions(flags->startPositionValues, flags->startPositionTypes);
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id,
                                             version, force, givenTasks, givenTaskSize, positions);
                             });
  return command;
}

// Takes the same id, version and force as activate, but no task or start-position flags.
std::unique_ptr<cli::Command> NewDeactivateCommand(DeactivateImpl action, const Factories& factories) {
  auto command = NewSubcommand("deactivate <id>", "Deactivate a pipeline", {"stop"});
  auto state = AcceptExistingPipeline(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainPipelineActivatedDeactivatedFormat>());
  std::string& version = AddVersionFlag(*command);
  bool& force = AddForceFlag(*command);
  command->RunE =
      NewRunFunc(factories, Clients::ControlPlane,
                 [action = std::move(action), state, &version, &force](cli::Command& cmd, const RunContext& run) {
                   return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id, version, force);
                 });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
