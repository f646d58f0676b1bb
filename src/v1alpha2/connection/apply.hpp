#pragma once
// connection apply: makes the platform match a connection document (as scan
// writes it). A source gets every stream it names ensured, a sink every
// outside resource it names created through the data plane; then the
// connection is created, or updated when one of that name exists. Progress
// goes to the error writer, the connection to the output format. What was
// ensured or created before a later failure stays.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/codec/containers.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/connection/msc/msc.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

inline const core::Error ErrMissingFileToApply = core::Error::Sentinel("missing file to apply");
inline const core::Error ErrTooManyArguments = core::Error::Sentinel("too many arguments");

using ApplyImpl =
    std::function<core::Status(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                               const msc::PseudoConnection& document, const codec::Map<std::string>& options)>;

// A document that cannot be applied (no spec, a type other than "source" and
// "sink", null mappings or fields, one stream named with two schemas) fails
// before any request.
core::Status ApplyPseudoConnection(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                                   const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                                   const msc::PseudoConnection& document, const codec::Map<std::string>& options);

std::unique_ptr<cli::Command> NewApplyCommand(ApplyImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
