#include "v1alpha2/connection/delete.hpp"

#include <fmt/format.h>

#include "cli/must_write.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/delete_command.hpp"

namespace velquarin::v1alpha2::connection {

core::Status DeleteConnection(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  if (auto deleted = service::v1alpha2::connection::NewControlPlaneClient(controlPlane)->Delete(id); !deleted) {
    return deleted;
  }
  out << fmt::format("Deleted connection {}\n", id);
  return cli::MustWrite(out);
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  return NewDeleteSubcommand<service::v1alpha2::connection::Connection>(
      "Delete a connection", std::move(action),
      ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
}

}  // namespace velquarin::v1alpha2::connection
