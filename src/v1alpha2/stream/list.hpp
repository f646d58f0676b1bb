#pragma once
// stream list: every stream, one page after another, as the listing command
// object (command::List) that takes its configuration before it runs.

#include <cstdint>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "command/list.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha2::stream {

// Hands each stream of each page (the basic view) to the format as it comes;
// the first request or format error ends the listing.
core::Status ListStreams(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         std::int64_t pageSize);

// The listing onto out (the process's standard output in the program), in
// the plain list table until --output says otherwise.
std::shared_ptr<command::List> NewList(std::ostream& out);

}  // namespace velquarin::v1alpha2::stream
