/*
 * Builds the stream update subcommand and carries out the update against the control plane.
 * NewUpdateCommand fills one shared UpdateStreamRequest from the id argument or resource file and
 * from the name, description, schema, partition-key and property flags. Its check stage copies the
 * partition key in and refuses a request that changes nothing. Its run stage then hands the
 * request to the injected action. UpdateStream, the standard action, merges schema changes into
 * the stored schema when there are any, sends the update and formats the answer.
 */
#include "v1alpha2/stream/update.hpp"

#include "cli/value.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/stream/format.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

const core::Error ErrNothingToUpdate = core::Error::Sentinel("nothing to update");

// Only the id, and no property to set or delete.
bool NothingToUpdate(const UpdateStreamRequest& request) {
  // Id is left out on purpose, so a request that only names the stream counts as nothing. Schema
  // and PartitionKey are judged by whether they were given, not by what they hold.
  return request.Name.empty() && request.Description.empty() && !request.Schema.present() && !request.SchemaV2 &&
         !request.PartitionKey.present() && request.Watermark.empty() && request.Properties.empty();
}

}  // namespace

core::Status UpdateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const UpdateStreamRequest& request) {
  const service::v1alpha2::stream::ControlPlaneClient streams{controlPlane};
  // send points at the caller's request unless a merged copy is made, so the request is copied
  // only when the schema changes.
  const UpdateStreamRequest* send = &request;
  UpdateStreamRequest merged;
  if (request.SchemaV2) {
    // Flags name only the schema parts they change; the rest stays as stored.
    auto stored = streams.GetWithSchemaV2(request.Id);
    // A failed read of the stored stream ends the update before anything is sent.
    if (!stored) return core::Fail(stored.error());
    merged = request;
    merged.SchemaV2 = schema::MergeChanges(stored->SchemaV2, request.SchemaV2);
    send = &merged;
  }
  // Both paths send through UpdateWithSchemaV2. Without schema flags, SchemaV2 stays empty in what
  // is sent.
  auto updated = streams.UpdateWithSchemaV2(*send);
  if (!updated) return core::Fail(updated.error());
  return format.Format(out, *updated);
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories) {
  auto command = NewSubcommand("update <id>", "Update an existing stream");
  // AcceptExisting also installs the argument check that sets Record.Id. The same state is
  // therefore shared by the flag bindings and by both run stages below.
  auto state = AcceptExisting<UpdateStreamRequest>(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamUpdatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Record.Name), "name", "", kNameUsage);
  flags.Var(cli::NewStringValue(state->Record.Description), "description", "", kDescriptionUsage);
  AddSchemaFlags(flags, state->Record.SchemaV2);
  // Read at run time: given (even empty) it replaces the stored key.
  const auto& partitionKey = flags.StringSlice("partition-key", "", {}, kPartitionKeyUsage);
  flags.AddFlagSet(command::cobra_flags::NewUpdatePropertiesFlags(state->Record.Properties));
  command->RunE = NewRunFunc(
      factories, Clients::ControlPlane,
      [state, &partitionKey](const cli::Command& cmd, const std::vector<std::string>&) -> core::Status {
        // Changed tells an explicitly empty --partition-key, which replaces the stored key, apart
        // from an absent flag, which leaves it alone.
        if (cmd.Flags().Changed("partition-key")) state->Record.PartitionKey = partitionKey;
        if (NothingToUpdate(state->Record)) return core::Fail(ErrNothingToUpdate);
        return core::Ok();
      },
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
