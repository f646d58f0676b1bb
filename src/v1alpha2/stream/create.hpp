#pragma once
// stream create: a stream from flags and --file in command-line order, with a
// v2 schema (or a v1 field list from a resource file).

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

using service::v1alpha2::stream::CreateStreamRequest;

using CreateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const CreateStreamRequest& request)>;

core::Status CreateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const CreateStreamRequest& request);

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::stream
