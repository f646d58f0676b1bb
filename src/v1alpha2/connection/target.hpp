#pragma once
// What a connection subcommand that acts on an existing connection keeps for
// one run: the record its argument or resource file fills (only the id is
// used) and its current output format.

#include <memory>

#include "cli/command.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::connection {

struct ExistingConnection {
  service::v1alpha2::connection::Connection Record;
  formats::OutputFormatPtr Format;
};

// Adds --file and installs the check that takes the id from the first
// argument or the resource file. The state lives as long as the command.
std::shared_ptr<ExistingConnection> AcceptExistingConnection(cli::Command& command, util::fs::FileSystemPtr fs);

}  // namespace velquarin::v1alpha2::connection
