#pragma once
// stream update: changes the flags and --file name; schema flags name only
// the schema parts they change.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::stream {

using service::v1alpha2::stream::UpdateStreamRequest;

using UpdateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const UpdateStreamRequest& request)>;

// Reads the stored schema first only when the request changes the schema.
core::Status UpdateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const UpdateStreamRequest& request);

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::stream
