#pragma once
// connection update: the changes from flags and --file in command-line order,
// certificate properties resolved, the connectivity check on the data plane
// unless skipped, then the request to the control plane.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

inline const core::Error ErrNothingToUpdate = core::Error::Sentinel("nothing to update");

using UpdateImpl = std::function<core::Status(
    const util::fs::FileSystemPtr& fs, std::ostream& out, formats::OutputFormat& format,
    const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
    service::v1alpha2::connection::UpdateConnectionRequest request, bool skipConnectivityCheck)>;

// A request with a v2 schema gets the stored schema's parts it lacks first,
// so that the connectivity check and the update see the whole schema.
core::Status UpdateConnection(const util::fs::FileSystemPtr& fs, std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              service::v1alpha2::connection::UpdateConnectionRequest request,
                              bool skipConnectivityCheck);

// An update request with only an id: present, empty properties, nothing else.
service::v1alpha2::connection::UpdateConnectionRequest emptyUpdate();
// True when the request sets nothing beyond its id.
bool isNop(const service::v1alpha2::connection::UpdateConnectionRequest& request);

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
