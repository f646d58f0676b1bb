/*
 * Previews a stream: it takes a preview token from the control plane, then fetches one batch of
 * records from the data plane using that token. Records go to out as JSON lines and the count goes
 * to err. The `preview <id>` subcommand requires exactly one argument and a count of zero or more.
 */
#include "v1alpha2/stream/preview.hpp"

#include <fmt/format.h>

#include "appconfig/flags.hpp"
#include "cli/count_flag.hpp"
#include "cli/output.hpp"
#include "command/command.hpp"
#include "core/codec/codec.hpp"
#include "formats/json.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "util/count.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {

namespace api = service::v1alpha2::stream;

core::Status Preview(std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
                     const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose) {
  // The data-plane Preview needs this grant, so a control-plane failure stops before any
  // data-plane call.
  auto grant = api::ControlPlaneClient{controlPlane}.GetPreviewToken(id);
  if (!grant) return core::Fail(grant.error());
  auto preview = api::DataPlaneClient{dataPlane}.Preview(id, *grant);
  if (!preview) return core::Fail(preview.error());

  const auto& results = preview->Results;
  // written is how many records are printed. For example, 7 results with count 3 print 3, and with
  // count 0 print all 7.
  const auto written = util::EffectiveNumberOfResults(count, static_cast<std::int64_t>(results.size()));
  // Standard output carries the records alone, so that it can be piped on.
  std::string line;
  for (std::int64_t i = 0; i < written; ++i) {
    const auto& result = results[static_cast<std::size_t>(i)];
    // The buffer is reused, so it is cleared before each record is encoded.
    line.clear();
    // Verbose encodes the whole result record. Otherwise only its Value is encoded.
    auto encoded = verbose ? codec::EncodeJsonTo(line, result, formats::JSONLine)
                           : codec::EncodeJsonTo(line, result.Value, formats::JSONLine);
    if (!encoded) return encoded;
    line += '\n';
    // Each line is written as soon as it is encoded. An encode or write failure returns early, and
    // lines already written stay on out.
    if (auto done = cli::WriteChecked(out, line); !done) return done;
  }
  // The label is left-aligned in 22 columns, for example "Records received:      3".
  return cli::WriteChecked(err, fmt::format("{:<22} {}\n", "Records received:", written));
}

std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, const Factories& factories) {
  auto command = NewSubcommand("preview <id>", "Preview the data in a stream");
  auto state = AcceptExistingStream(*command, factories.Fs());
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  const auto& count = cli::AddCountFlag(*command);
  const auto& verbose = command->Flags().Bool("verbose", "v", false, "display additional metadata");
  command->RunE = NewRunFunc(
      factories, Clients::BothPlanes,
      [&count](const cli::Command&, const std::vector<std::string>& args) -> core::Status {
        // The id always comes from the argument; a resource file may only agree with it.
        if (args.size() != 1) return core::Fail(command::ErrWrongNumberOfArgs);
        if (count < 0) return core::Fail(util::ErrCountCannotBeNegative);
        return core::Ok();
      },
      [action = std::move(action), state, &count, &verbose](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), cmd.ErrOrStderr(), run.ControlPlane, run.DataPlane, state->Record.Id, count,
                      verbose);
      });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
