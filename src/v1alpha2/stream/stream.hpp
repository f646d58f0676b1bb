#pragma once
// The stream command group of the current API: create, list, get, delete,
// update, clear and preview. Each command takes its action, so that it can be
// built around another implementation.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/environment.hpp"
#include "appconfig/options.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/stream/format.hpp"  // IWYU pragma: export
#include "v1alpha2/stream/list.hpp"    // IWYU pragma: export

namespace velquarin::v1alpha2::stream {

using service::v1alpha2::stream::CreateStreamRequest;
using service::v1alpha2::stream::UpdateStreamRequest;

using CreateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const CreateStreamRequest& request)>;
using GetImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                           const appconfig::ClientPtr& controlPlane, const std::string& id)>;
using DeleteImpl =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id)>;
using UpdateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const UpdateStreamRequest& request)>;
using ClearImpl = std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                                             const appconfig::ClientPtr& dataPlane, const std::string& id)>;
using PreviewImpl = std::function<core::Status(
    std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose)>;

core::Status CreateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const CreateStreamRequest& request);
core::Status GetStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id);
// Writes "Deleted stream <id>".
core::Status DeleteStream(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id);
// Reads the stored schema first only when the request changes the schema.
core::Status UpdateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const UpdateStreamRequest& request);
// A clear token from the control plane, then the clear on the data plane;
// writes "Cleared stream <id>".
core::Status ClearStream(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id);
// One batch of records: the first `count` (all for 0), each as one line of
// compact JSON on out (the value alone, or with verbose the whole record),
// then the number written on err.
core::Status Preview(std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
                     const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose);

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, util::fs::FileSystemPtr fs,
                                            appconfig::ConfigFactory configFactory,
                                            appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewClearCommand(ClearImpl action, util::fs::FileSystemPtr fs,
                                              appconfig::ConfigFactory configFactory,
                                              appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                              appconfig::DataPlaneClientFactory dataPlaneFactory);
std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, util::fs::FileSystemPtr fs,
                                                appconfig::ConfigFactory configFactory,
                                                appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                                appconfig::DataPlaneClientFactory dataPlaneFactory);

// "stream" with its subcommands, each given the real action, the standard
// configuration factory and the standard client factories.
std::unique_ptr<cli::Command> NewStreamCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::stream
