#pragma once
// What connection create and update share: the state of one run, the schema
// flags and --skip-connectivity-check, and the connectivity check on the data
// plane.

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"

namespace velquarin::v1alpha2::connection {

// What create or update keeps for one run; lives as long as the command.
template <class R>
struct WriteState {
  R Request;
  formats::OutputFormatPtr Format;
  bool SkipConnectivityCheck = false;
};

// The flags both commands have after their own text flags: the schema flags
// and --skip-connectivity-check.
template <class R>
void AddSchemaAndCheckFlags(cli::Command& command, WriteState<R>& state) {
  auto& schema = state.Request.SchemaV2;
  command.Flags().AddFlag(command::cobra_flags::NewPhysicalFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewComputedFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewMetadataFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewPrimaryKeyFlag(schema));
  command.Flags().Var(cli::NewBoolValue(state.SkipConnectivityCheck), "skip-connectivity-check", "",
                      "skip connectivity check");
}

// The data plane's check with the grant the control plane gave; either error
// unchanged.
core::Status CheckConnectivity(const appconfig::ClientPtr& dataPlane,
                               const core::Result<service::v1alpha2::connection::DataPlaneRequestAndToken>& grant);

}  // namespace velquarin::v1alpha2::connection
