#pragma once
// What the stream subcommands share: the target of those that act on an
// existing stream (v1alpha2/target.hpp), and the flags that create and update
// both have.

#include <memory>

#include "cli/command.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::stream {

using ExistingStream = ExistingResource<service::v1alpha2::stream::Stream>;

inline std::shared_ptr<ExistingStream> AcceptExistingStream(cli::Command& command, util::fs::FileSystemPtr fs) {
  return AcceptExisting<service::v1alpha2::stream::Stream>(command, std::move(fs));
}

inline constexpr const char* kNameUsage = "stream name";
inline constexpr const char* kDescriptionUsage = "stream description";
inline constexpr const char* kPartitionKeyUsage = "partition key fields (comma separated)";

// --field, --field-computed, --watermark and --primary-key; stream commands
// have no metadata fields.
inline void AddSchemaFlags(cli::FlagSet& flags, command::cobra_flags::OptionalSchema& schema) {
  flags.AddFlag(command::cobra_flags::NewPhysicalFieldFlag(schema));
  flags.AddFlag(command::cobra_flags::NewComputedFieldFlag(schema));
  flags.AddFlag(command::cobra_flags::NewWatermarkFlag(schema));
  flags.AddFlag(command::cobra_flags::NewPrimaryKeyFlag(schema));
}

}  // namespace velquarin::v1alpha2::stream
