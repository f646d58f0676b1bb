#pragma once
// secret list: every secret's description, one page after another.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::secret {

using ListImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                            const appconfig::ClientPtr& controlPlane, int pageSize)>;

// List always asks for pages of this size.
inline constexpr int kListPageSize = 50;

// Hands each secret of each page to the format as it comes; the first request
// or format error ends the listing.
core::Status ListSecrets(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         int pageSize);

std::unique_ptr<cli::Command> NewListCommand(ListImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
