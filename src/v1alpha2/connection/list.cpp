/*
 * Lists connections page by page and builds the "list" command, also called "ls". ListConnections
 * hands FormatEachPage a lambda that requests one page for a given token with the chosen page
 * size. NewListCommand binds the output format and a "size" flag, which defaults to 50, and reads
 * both only when the command runs.
 */
#include "v1alpha2/connection/list.hpp"

#include <cstdint>
#include <string>

#include "command/pages.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

core::Status ListConnections(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                             std::int64_t pageSize) {
  const auto connections = service::v1alpha2::connection::NewControlPlaneClient(controlPlane);
  // The lambda is called once for each page token and captures the client by reference, so it is
  // only valid during this call.
  return command::FormatEachPage(out, format,
                                 [&](const std::string& pageToken) { return connections->List(pageSize, pageToken); });
}

std::unique_ptr<cli::Command> NewListCommand(ListImpl action, const Factories& factories) {
  // The state is held by a shared pointer, so the format set by the output flag is the one the run
  // lambda sees.
  struct State {
    formats::OutputFormatPtr Format;
  };
  auto command = NewSubcommand("list", "List connections", {"ls"});
  auto state = std::make_shared<State>();
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionListFormat>());
  // The reference points into flag storage owned by the command, and the lambda captures it by
  // reference, so the parsed value is read at run time.
  std::int64_t& size = command->Flags().Int("size", "", 50, "number of items to fetch at once");
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), state, &size](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, size);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
