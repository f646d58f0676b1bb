#pragma once
// stream preview: one batch of a stream's records, read through the data
// plane.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::stream {

using PreviewImpl = std::function<core::Status(
    std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose)>;

// The first `count` records (all for 0), each as one line of compact JSON on
// out (the value alone, or with verbose the whole record), then the number
// written on err.
core::Status Preview(std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
                     const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose);

std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::stream
