#pragma once
// connection scan: proposes a connection between many streams and many
// resources of an outside system, as a document that apply takes. A source
// scans the outside system through the data plane; a sink maps the account's
// streams. Nothing is created, and nothing is written before the whole
// document is ready.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/external.hpp"
#include "v1alpha2/connection/msc/msc.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

using ScanImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const service::v1alpha2::connection::ScanExternalResourcesRequest& request,
    const std::string& name, const std::string& description, const msc::ConnectionType& type,
    const std::string& streamPrefix, const std::string& streamNameTemplate)>;

core::Status ScanExternalResources(std::ostream& out, formats::OutputFormat& format,
                                   const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                                   const service::v1alpha2::connection::ScanExternalResourcesRequest& request,
                                   const std::string& name, const std::string& description,
                                   const msc::ConnectionType& type, const std::string& streamPrefix,
                                   const std::string& streamNameTemplate);

// Every "{key}" of the template replaced by the specifier's value; a brace
// left over is an error naming the template as far as it was replaced.
core::Result<std::string> evaluateStreamNameTemplate(const std::string& streamNameTemplate,
                                                     const std::map<std::string, std::string>& specifier);

std::unique_ptr<cli::Command> NewScanCommand(ScanImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
