#pragma once
// pipeline preview: runs an SQL query as a preview and prints its records as
// they arrive, one compact JSON document per line, with progress and closing
// statistics on the progress writer. An interrupt, a termination signal or
// the time-out ends it without error, also in the middle of a request.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "sdk/service/v1alpha2/preview/preview.hpp"
#include "v1alpha2/pipeline/cancel.hpp"
#include "v1alpha2/pipeline/stopwatch.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

using PreviewStartPositions = std::map<std::string, service::v1alpha2::preview::StartPosition>;

using PreviewImpl = std::function<core::Status(CancelContext& ctx, std::ostream& out, std::ostream& progress,
                                               Stopwatch& stopwatch, const appconfig::ClientPtr& controlPlane,
                                               const appconfig::ClientPtr& dataPlane, const std::string& sql,
                                               std::int64_t count, const PreviewStartPositions& startPositions)>;

// How long a preview may run.
inline constexpr std::chrono::seconds kPreviewTimeout{120};
// The pause between two page requests.
inline constexpr std::chrono::milliseconds kPollInterval{300};

// Obtains the tokens, submits the query and polls for pages until a page
// comes without a next token, `count` records (when above 0) are written, or
// ctx becomes ready. Every way out after the stopwatch starts writes the
// closing statistics first.
core::Status RunPreview(CancelContext& ctx, std::ostream& out, std::ostream& progress, Stopwatch& stopwatch,
                        const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                        const std::string& sql, std::int64_t count, const PreviewStartPositions& startPositions);

std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::pipeline
