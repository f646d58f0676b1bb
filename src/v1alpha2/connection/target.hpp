#pragma once
// What a connection subcommand that acts on an existing connection keeps for
// one run (v1alpha2/target.hpp).

#include <memory>

#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::connection {

using ExistingConnection = ExistingResource<service::v1alpha2::connection::Connection>;

inline std::shared_ptr<ExistingConnection> AcceptExistingConnection(cli::Command& command, util::fs::FileSystemPtr fs) {
  return AcceptExisting<service::v1alpha2::connection::Connection>(command, std::move(fs));
}

}  // namespace velquarin::v1alpha2::connection
