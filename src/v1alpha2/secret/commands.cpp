/*
 * Builds the secret command group and the actions behind it. Each subcommand reads its id
 * argument, --file or flags into a shared state object. It then installs a run function that loads
 * the configuration, creates the clients its skeleton names, and calls the action with them. The
 * create, get, update, list and delete actions call the control plane and format or confirm the
 * result. Write first gets a grant from the control plane, then sends the base64-encoded value
 * through the data plane.
 */
#include <fmt/format.h>

#include "appconfig/flags.hpp"
#include "cli/must_write.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "command/pages.hpp"
#include "core/encoding.hpp"
#include "v1alpha2/delete_command.hpp"
#include "v1alpha2/secret/secret.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::secret {
namespace {

// A fresh client wrapper for each action, over the client passed in.
api::ControlPlaneClient ControlPlane(const appconfig::ClientPtr& client) { return api::ControlPlaneClient{client}; }

// --name and --description write into the request as they are parsed, so
// that they and --file act in command-line order.
template <class Request>
void AddNameAndDescriptionFlags(cli::Command& command, Request& request) {
  command.Flags().Var(cli::NewStringValue(request.Name), "name", "", "secret name");
  command.Flags().Var(cli::NewStringValue(request.Description), "description", "", "secret description");
}

// The rest of create and update: the flags after --file, the request's own
// validation before the configuration, then the action with the request.
template <class Request, class Impl>
void InstallRequestCommand(cli::Command& command, const std::shared_ptr<ExistingResource<Request>>& state,
                           formats::OutputFormatPtr plain, Impl action, Skeleton skeleton) {
  AddOverrideFlags(command);
  AddOutputFlag(command, state->Format, std::move(plain));
  AddNameAndDescriptionFlags(command, state->Record);
  // Any check the skeleton already held is replaced by this one.
  skeleton.Check = [state](const cli::Command&, const std::vector<std::string>&) { return state->Record.Validate(); };
  command.RunE =
      NewRunFunc(std::move(skeleton), [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record);
      });
}

}  // namespace

core::Status CreateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::CreateSecretRequest& request) {
  auto created = ControlPlane(controlPlane).Create(request);
  // A failed create prints nothing; the control plane's error is returned as it is.
  if (!created) return core::Fail(created.error());
  return format.Format(out, *created);
}

core::Status GetSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id) {
  auto found = ControlPlane(controlPlane).Get(id);
  if (!found) return core::Fail(found.error());
  return format.Format(out, *found);
}

core::Status UpdateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::UpdateSecretRequest& request) {
  auto updated = ControlPlane(controlPlane).Update(request);
  if (!updated) return core::Fail(updated.error());
  return format.Format(out, *updated);
}

core::Status ListSecrets(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         int pageSize) {
  const auto secrets = ControlPlane(controlPlane);
  // FormatEachPage calls the lambda with a page token; the lambda holds secrets by reference, and
  // secrets lives until FormatEachPage returns.
  return command::FormatEachPage(out, format,
                                 [&](const std::string& pageToken) { return secrets.List(pageSize, pageToken); });
}

core::Status DeleteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  // The confirmation is written only after the delete has succeeded.
  if (auto deleted = ControlPlane(controlPlane).Delete(id); !deleted) return deleted;
  out << fmt::format("Deleted secret {}\n", id);
  return cli::MustWrite(out);
}

core::Status WriteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value) {
  // The control plane's grant is passed whole to the data-plane write.
  auto grant = ControlPlane(controlPlane).GetWriteSecretRequestAndToken(id);
  if (!grant) return core::Fail(grant.error());
  const api::DataPlaneClient secrets{dataPlane};
  // The value is sent base64-encoded, so "abc" goes out as "YWJj", and an empty --value sends an
  // empty string.
  if (auto written = secrets.WriteSecretPlaintext(*grant, core::Base64Encode(value)); !written) return written;
  out << fmt::format("Wrote value to secret {}\n", id);
  return cli::MustWrite(out);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  // {"new"} makes "new" an alias of create.
  auto command = NewSubcommand("create", "Create a new secret", {"new"});
  auto state = std::make_shared<ExistingResource<api::CreateSecretRequest>>();
  // Create takes no id: the record starts as an empty request and is filled from --file and the
  // flags.
  command::cobra_flags::AcceptNewResource(*command, fs, state->Record);
  InstallRequestCommand(*command, state, std::make_shared<PlainSecretCreatedFormat>(), std::move(action),
                        ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
  return command;
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, util::fs::FileSystemPtr fs,
                                            appconfig::ConfigFactory configFactory,
                                            appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  auto command = NewSubcommand("get <id>", "Get a secret");
  auto state = AcceptExisting<api::Secret>(*command, fs);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainSecretGetFormat>());
  command->RunE = NewRunFunc(ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)),
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               // Only the record's Id reaches the action.
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id);
                             });
  return command;
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  auto command = NewSubcommand("update <id>", "Update an existing secret");
  auto state = AcceptExisting<api::UpdateSecretRequest>(*command, fs);
  InstallRequestCommand(*command, state, std::make_shared<PlainSecretUpdatedFormat>(), std::move(action),
                        ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
  return command;
}

std::unique_ptr<cli::Command> NewListCommand(ListImpl action, util::fs::FileSystemPtr fs,
                                             appconfig::ConfigFactory configFactory,
                                             appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  auto command = NewSubcommand("list", "List secrets", {"ls"});
  // The format pointer lives in a shared_ptr so the flag can set it and the run function can read
  // it later; list keeps no record state of its own.
  auto format = std::make_shared<formats::OutputFormatPtr>();
  AddOverrideFlags(*command);
  AddOutputFlag(*command, *format, std::make_shared<PlainSecretListFormat>());
  command->RunE = NewRunFunc(ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)),
                             [action = std::move(action), format](cli::Command& cmd, const RunContext& run) {
                               // Every list call uses the fixed kListPageSize.
                               return action(cmd.OutOrStdout(), **format, run.ControlPlane, kListPageSize);
                             });
  return command;
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  // Delete is built by the generic delete subcommand for api::Secret, with the same
  // control-plane-only skeleton as the other subcommands.
  return NewDeleteSubcommand<api::Secret>(
      "Delete a secret", std::move(action),
      ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
}

std::unique_ptr<cli::Command> NewWriteSecretCommand(WriteSecretImpl action, util::fs::FileSystemPtr fs,
                                                    appconfig::ConfigFactory configFactory,
                                                    appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                                    appconfig::DataPlaneClientFactory dataPlaneFactory) {
  auto command = NewSubcommand("write <id>", "Write a plaintext secret value");
  auto state = AcceptExisting<api::Secret>(*command, fs);
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  // The run lambda keeps a reference to this flag storage and reads the value when the command
  // runs, after parsing.
  std::string& value = command->Flags().String("value", "", "", "secret value");
  command->RunE =
      NewRunFunc({.Fs = std::move(fs),
                  .NewConfig = std::move(configFactory),
                  .NewControlPlaneClient = std::move(controlPlaneFactory),
                  .NewDataPlaneClient = std::move(dataPlaneFactory),
                  .DataPlaneBaseUrl = true},
                 [action = std::move(action), state, &value](cli::Command& cmd, const RunContext& run) {
                   return action(cmd.OutOrStdout(), run.ControlPlane, run.DataPlane, state->Record.Id, value);
                 });
  return command;
}

std::unique_ptr<cli::Command> NewSecretCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  // The group itself gets no run function here; it only holds the subcommands.
  auto group = std::make_unique<cli::Command>("secret");
  group->Aliases = {"sec"};
  group->Short = "Manage secrets";

  // One configuration factory and one control-plane factory serve every subcommand.
  const appconfig::ConfigFactory config = appconfig::StandardConfigFactory(env);
  const appconfig::ControlPlaneClientFactory controlPlane = appconfig::NewControlPlaneClient;
  // Each subcommand is given its real action here, because the builders take the action as a
  // parameter and another one could be passed in its place.
  group->AddCommand(NewCreateCommand(CreateSecret, fs, config, controlPlane));
  group->AddCommand(NewGetCommand(GetSecret, fs, config, controlPlane));
  group->AddCommand(NewUpdateCommand(UpdateSecret, fs, config, controlPlane));
  group->AddCommand(NewListCommand(ListSecrets, fs, config, controlPlane));
  group->AddCommand(NewDeleteCommand(DeleteSecret, fs, config, controlPlane));
  group->AddCommand(NewWriteSecretCommand(WriteSecret, fs, config, controlPlane, appconfig::NewDataPlaneClient));
  return group;
}

}  // namespace velquarin::v1alpha2::secret
