/*
 * Fetches one stream by id from the control plane and prints it in the chosen format, the plain
 * get view by default.
 */
#include "v1alpha2/stream/get.hpp"

#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/stream/format.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {

core::Status GetStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id) {
  // The v2-schema variant is requested, so the get format can take its schema-v2 branch when the
  // stream has one.
  auto stream = service::v1alpha2::stream::ControlPlaneClient{controlPlane}.GetWithSchemaV2(id);
  if (!stream) return core::Fail(stream.error());
  return format.Format(out, *stream);
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories) {
  auto command = NewSubcommand("get <id>", "Get a stream");
  auto state = AcceptExistingStream(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamGetFormat>());
  // Only a control-plane client is needed. The id is read from state after parsing.
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
