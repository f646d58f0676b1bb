#include "v1alpha2/stream/create.hpp"

#include "cli/value.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/stream/format.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

core::Status ValidateCreate(const CreateStreamRequest& request) {
  if (request.Name.empty()) return core::Fail(ErrNameRequired);
  if (request.Schema.present()) return schema::ValidateV1ForCreate(request.Schema);
  return schema::ValidateForCreate(request.SchemaV2);
}

}  // namespace

core::Status CreateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const CreateStreamRequest& request) {
  auto created = service::v1alpha2::stream::ControlPlaneClient{controlPlane}.Create(request);
  if (!created) return core::Fail(created.error());
  return format.Format(out, *created);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories) {
  struct State {
    CreateStreamRequest Request;
    formats::OutputFormatPtr Format;
  };
  auto command = NewSubcommand("create", "Create a new stream", {"new"});
  auto state = std::make_shared<State>();
  command::cobra_flags::AcceptNewResource(*command, factories.Fs(), state->Request);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamCreatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Request.Name), "name", "", kNameUsage);
  flags.Var(cli::NewStringValue(state->Request.Description), "description", "", kDescriptionUsage);
  AddSchemaFlags(flags, state->Request.SchemaV2);
  flags.Var(cli::NewStringSliceValue(state->Request.PartitionKey), "partition-key", "", kPartitionKeyUsage);
  flags.AddFlag(command::cobra_flags::NewCreatePropertiesFlag(state->Request.Properties));
  command->RunE = NewRunFunc(
      factories, Clients::ControlPlane,
      [state](const cli::Command&, const std::vector<std::string>&) { return ValidateCreate(state->Request); },
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Request);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
