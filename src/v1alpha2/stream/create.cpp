/*
 * Creates a stream on the control plane from a request assembled by flags and an optional resource
 * file, then prints the created stream in the chosen output format. The command's state reuses
 * ExistingResource, with Record holding the request rather than a fetched stream.
 */
#include "v1alpha2/stream/create.hpp"

#include "cli/value.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/stream/format.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

// Returned when no name came from a flag or the resource file.
const core::Error ErrNameRequired = core::Error::Sentinel("stream name is required");

// An empty name fails first. A v1 schema, when present, is validated instead of the v2 one.
core::Status ValidateCreate(const CreateStreamRequest& request) {
  if (request.Name.empty()) return core::Fail(ErrNameRequired);
  if (request.Schema.present()) return schema::ValidateV1ForCreate(request.Schema);
  return schema::ValidateForCreate(request.SchemaV2);
}

}  // namespace

// A server error becomes the returned status and nothing is printed. Otherwise the format writes
// the created stream to out.
core::Status CreateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const CreateStreamRequest& request) {
  auto created = service::v1alpha2::stream::ControlPlaneClient{controlPlane}.Create(request);
  if (!created) return core::Fail(created.error());
  return format.Format(out, *created);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories) {
  auto command = NewSubcommand("create", "Create a new stream", {"new"});
  // Record is the request itself, so the flags and the resource file both write straight into what
  // CreateStream sends.
  auto state = std::make_shared<ExistingResource<CreateStreamRequest>>();
  command::cobra_flags::AcceptNewResource(*command, factories.Fs(), state->Record);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamCreatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Record.Name), "name", "", kNameUsage);
  flags.Var(cli::NewStringValue(state->Record.Description), "description", "", kDescriptionUsage);
  AddSchemaFlags(flags, state->Record.SchemaV2);
  flags.Var(cli::NewStringSliceValue(state->Record.PartitionKey), "partition-key", "", kPartitionKeyUsage);
  flags.AddFlag(command::cobra_flags::NewCreatePropertiesFlag(state->Record.Properties));
  // The middle lambda is the check that runs against the fully parsed Record. The action is then
  // called with the control-plane client only.
  command->RunE = NewRunFunc(
      factories, Clients::ControlPlane,
      [state](const cli::Command&, const std::vector<std::string>&) { return ValidateCreate(state->Record); },
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
