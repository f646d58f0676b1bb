/*
 * Implements connection activate and deactivate against the control plane. Each builder makes a
 * subcommand that accepts an existing connection and adds override and output flags plus its own.
 * It then sets a run function that hands the flag values to an injected action. ActivateConnection
 * and DeactivateConnection are the actions that call the schema-v2 control plane endpoints and
 * format the connection that comes back.
 */
#include "v1alpha2/connection/activate.hpp"

#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/connection/target.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

namespace api = velquarin::service::v1alpha2::connection;

core::Status ActivateConnection(std::ostream& out, formats::OutputFormat& format,
                                const appconfig::ClientPtr& controlPlane, const std::string& id, bool force,
                                std::optional<std::uint64_t> tasks, std::optional<std::string> taskSize,
                                std::optional<StartPosition> startPosition) {
  // Only the start position and task size go in the request; the id, force and task count are
  // separate arguments to ActivateWithSchemaV2.
  const api::ActivateConnectionRequest request{.StartPosition = std::move(startPosition),
                                               .TaskSize = std::move(taskSize)};
  auto connection = api::NewControlPlaneClient(controlPlane)->ActivateWithSchemaV2(id, force, tasks, request);
  // On failure nothing is printed and the client's error is passed on.
  if (!connection) return core::Fail(connection.error());
  return format.Format(out, *connection);
}

core::Status DeactivateConnection(std::ostream& out, formats::OutputFormat& format,
                                  const appconfig::ClientPtr& controlPlane, const std::string& id, bool force) {
  auto connection = api::NewControlPlaneClient(controlPlane)->DeactivateWithSchemaV2(id, force);
  if (!connection) return core::Fail(connection.error());
  return format.Format(out, *connection);
}

std::unique_ptr<cli::Command> NewActivateCommand(ActivateImpl action, const Factories& factories) {
  auto command = NewSubcommand("activate <id>", "Activate a connection");
  // state is captured by the run lambda and read only when it runs, so its Record and Format are
  // used as they stand then.
  auto state = AcceptExistingConnection(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionGetFormat>());
  auto& flags = command->Flags();
  // These references are captured by the lambda below, which reads the parsed values at run time
  // rather than the defaults held now.
  bool& force = flags.Bool("force", "", false, "activate without restoring state");
  std::uint64_t& tasks = flags.Uint("tasks", "", 0, "the number of tasks to allocate to the connection");
  std::string& taskSize = flags.String("task-size", "", "", "the size of task to allocate");
  std::string& startPositionType =
      flags.String("start-position-type", "", "TAG", "the start position type (valid: TAG)");
  std::string& startPosition =
      flags.String("start-position", "", "", "the start position value (valid: earliest, latest)");
  command->RunE = NewRunFunc(
      factories, Clients::ControlPlane,
      [action = std::move(action), state, &force, &tasks, &taskSize, &startPositionType, &startPosition](
          cli::Command& cmd, const RunContext& run) {
        // Zero and empty values stand for "not given".
        const auto givenTasks = tasks == 0 ? std::nullopt : std::optional(tasks);
        // As a consequence, an explicit --tasks 0 is sent as no task count.
        const auto givenTaskSize = taskSize.empty() ? std::nullopt : std::optional(taskSize);
        // The type is used only when --start-position is set, and a lone --start-position-type is
        // dropped. For example, --start-position latest gives {TAG, latest}.
        const auto givenStart = startPosition.empty()
                                    ? std::nullopt
                                    : std::optional(StartPosition{.Type = startPositionType, .Value = startPosition});
        // Arguments follow ActivateImpl's order, and the id is the accepted record's.
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id, force, givenTasks,
                      givenTaskSize, givenStart);
      });
  return command;
}

std::unique_ptr<cli::Command> NewDeactivateCommand(DeactivateImpl action, const Factories& factories) {
  auto command = NewSubcommand("deactivate <id>", "Deactivate a connection");
  auto state = AcceptExistingConnection(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionGetFormat>());
  // deactivate has only --force, with no task or start position flags.
  bool& force = command->Flags().Bool("force", "", false, "deactivate without making a savepoint");
  command->RunE =
      NewRunFunc(factories, Clients::ControlPlane,
                 [action = std::move(action), state, &force](cli::Command& cmd, const RunContext& run) {
                   // The same state and flag capture applies as in activate, so the id and format
                   // are read at run time.
                   return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id, force);
                 });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
