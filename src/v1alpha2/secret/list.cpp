/*
 * Builds and runs secret list: the command asks the control plane for secrets page by page,
 * kListPageSize at a time, and command::FormatEachPage hands each page's secrets to the format,
 * plain by default.
 */
#include "v1alpha2/secret/list.hpp"

#include <string>

#include "command/pages.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "v1alpha2/secret/format.hpp"

namespace velquarin::v1alpha2::secret {

core::Status ListSecrets(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         int pageSize) {
  const service::v1alpha2::secret::ControlPlaneClient secrets{controlPlane};
  // The lambda captures secrets and pageSize by reference, so it is valid only during this call;
  // FormatEachPage supplies each page token.
  return command::FormatEachPage(out, format,
                                 [&](const std::string& pageToken) { return secrets.List(pageSize, pageToken); });
}

std::unique_ptr<cli::Command> NewListCommand(ListImpl action, const Factories& factories) {
  auto command = NewSubcommand("list", "List secrets", {"ls"});
  // The format pointer is held in a shared_ptr because AddOutputFlag keeps a reference to it that
  // must outlive this function, and the run lambda shares it.
  auto format = std::make_shared<formats::OutputFormatPtr>();
  AddOverrideFlags(*command);
  AddOutputFlag(*command, *format, std::make_shared<PlainSecretListFormat>());
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), format](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), **format, run.ControlPlane, kListPageSize);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::secret
