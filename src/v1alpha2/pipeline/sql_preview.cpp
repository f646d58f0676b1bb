/*
 * Runs an SQL preview. The command parses its flags and SQL argument into a shared PreviewState,
 * then creates a CancelContext, a signal watcher and a stopwatch and hands them to the action.
 * RunPreview, the real action, gives both clients a copy that carries the context's cancel flag
 * and starts the stopwatch. It then lets PreviewRun fetch tokens, submit the query and poll for
 * pages, writing each record as one JSON line. PreviewRun::Statistics then stops the stopwatch and
 * prints counts and times, whatever Run returned.
 */
#include "v1alpha2/pipeline/sql_preview.hpp"

#include <signal.h>

#include <fmt/format.h>

#include "appconfig/flags.hpp"
#include "cli/count_flag.hpp"
#include "cli/output.hpp"
#include "command/cobra_flags/string_to_string.hpp"
#include "command/command.hpp"
#include "core/codec/codec.hpp"
#include "formats/json.hpp"
#include "util/count.hpp"
#include "util/pad.hpp"
#include "v1alpha2/pipeline/inputs.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

namespace api = service::v1alpha2::preview;
using service::v1alpha2::common::DataPlaneRequestAndToken;

// Signals that, once the watcher is installed, cancel the preview instead of having their usual
// effect.
const std::vector<int> kStopSignals = {SIGINT, SIGTERM};

// Fractional seconds for the "{:.2f}" timings: 1500ms gives 1.5, printed as 1.50.
double Seconds(std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); }

// A copy of the client whose requests carry the cancel flag, so that a
// cancellation aborts the one in flight.
appconfig::ClientPtr Cancellable(const appconfig::ClientPtr& client, http::CancelFlag flag) {
  // The interceptor goes onto a copy, so the client passed in keeps sending its requests without
  // the flag.
  auto copy = std::make_shared<velquarin::Client>(*client);
  copy->reqInt.emplace_back([flag = std::move(flag)](http::Request& request) {
    request.cancel = flag;
    return core::Ok();
  });
  return copy;
}

// The progress writer ignores its write errors.
void Progress(std::ostream& progress, std::string_view text) {
  progress << text;
  progress.flush();
  // Resets the stream's error state so that a failed or discarding writer, such as the quiet one
  // with no buffer, still accepts the next text.
  progress.clear();
}

class PreviewRun {
 public:
  PreviewRun(CancelContext& ctx, std::ostream& out, std::ostream& progress, Stopwatch& stopwatch)
      : ctx_(ctx), out_(out), progress_(progress), stopwatch_(stopwatch) {}

  core::Status Run(const api::ControlPlaneClient& controlPlane, const api::DataPlaneClient& dataPlane,
                   const std::string& sql, std::int64_t count, const PreviewStartPositions& startPositions) {
    // The control plane returns the data-plane request with two tokens: PostToken submits the
    // query and GetToken reads the later pages.
    auto tokens = controlPlane.CreateTokens({.Sql = sql, .StartPositions = startPositions});
    if (!tokens) return Ended(tokens.error());
    Progress(progress_, "Submitting query...");
    auto page = dataPlane.Create({.DataPlaneRequest = tokens->DataPlaneRequest, .Token = tokens->PostToken});
    if (!page) return Ended(page.error());
    // The stopwatch started before the token request, so this time covers both the token request
    // and the submit.
    Progress(progress_, fmt::format(" done! (took {:.2f}s)\nWaiting for results...\n", Seconds(stopwatch_.Elapsed())));

    const DataPlaneRequestAndToken reader{.DataPlaneRequest = tokens->DataPlaneRequest, .Token = tokens->GetToken};
    for (;;) {
      for (const auto& record : page->Results) {
        // Encode refills line_; a record that can't be encoded ends the run with that error.
        if (auto encoded = Encode(record); !encoded) return encoded;
        if (auto written = cli::WriteChecked(out_, line_); !written) {
          // Once cancelled, a write that waits for a reader is interrupted:
          // the preview ends as cancelled, not with the write's failure.
          return ctx_.Done() ? core::Ok() : written;
        }
        // Taken once, as the count reaches 1, so Statistics has a time to first record only when a
        // record was written.
        if (++written_ == 1) firstRecord_ = stopwatch_.Elapsed();
        // A count of 0 means no limit; with count 3 and a page of 5 records, the run returns right
        // after the third record.
        if (count > 0 && written_ >= count) return core::Ok();
      }
      // The run ends without error when the last page has no next token, or when the context ends
      // during the pause between two page requests.
      if (page->NextToken.empty() || ctx_.WaitFor(kPollInterval)) return core::Ok();
      page = dataPlane.Get(reader, page->NextToken);
      if (!page) return Ended(page.error());
    }
  }

  void Statistics() {
    stopwatch_.Stop();
    std::string text = fmt::format("{} {}\n", util::PadRight("Records received:", 22), written_);
    // Without a record there is no first-record time, so that line is left out.
    if (written_ > 0) {
      text += fmt::format("{} {:.2f}s\n", util::PadRight("Time to first record:", 22), Seconds(firstRecord_));
    }
    text += fmt::format("{} {:.2f}s\n", util::PadRight("Total time:", 22), Seconds(stopwatch_.Elapsed()));
    Progress(progress_, text);
  }

 private:
  // A request aborted by the cancellation ends the preview as a cancellation
  // between pages does; any other failure is the preview's error.
  core::Status Ended(const core::Error& error) const {
    // Only a cancel error that comes while the context is done counts as a cancellation; the same
    // error at any other time is a failure.
    if (ctx_.Done() && error.Is(http::ErrCanceled)) return core::Ok();
    return core::Fail(error);
  }

  // The record as one line of compact JSON, in line_.
  core::Status Encode(const codec::Map<codec::ExactJson>& record) {
    line_.clear();
    if (auto encoded = codec::EncodeJsonTo(line_, record, formats::JSONLine); !encoded) {
      return encoded;
    }
    line_.push_back('\n');
    return core::Ok();
  }

  CancelContext& ctx_;
  std::ostream& out_;
  std::ostream& progress_;
  Stopwatch& stopwatch_;
  std::string line_;  // one buffer for every record
  std::int64_t written_ = 0;
  std::chrono::nanoseconds firstRecord_{0};
};

// What the command's flags and arguments hold for one run.
struct PreviewState {
  bool quiet = false;
  command::cobra_flags::StringMap types;
  command::cobra_flags::StringMap values;
  std::int64_t* count = nullptr;
  std::string sql;
  PreviewStartPositions startPositions;
};

}  // namespace

core::Status RunPreview(CancelContext& ctx, std::ostream& out, std::ostream& progress, Stopwatch& stopwatch,
                        const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                        const std::string& sql, std::int64_t count, const PreviewStartPositions& startPositions) {
  // Both clients carry the same flag, so one cancellation aborts whichever plane's request is in
  // flight.
  const api::ControlPlaneClient tokens{Cancellable(controlPlane, ctx.Flag())};
  const api::DataPlaneClient pages{Cancellable(dataPlane, ctx.Flag())};
  stopwatch.Start();
  PreviewRun run(ctx, out, progress, stopwatch);
  auto status = run.Run(tokens, pages, sql, count, startPositions);
  // Statistics follows each return of Run, success or failure, so the closing lines appear either
  // way.
  run.Statistics();
  return status;
}

std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, const Factories& factories) {
  auto command = NewSubcommand("preview <sql>", "Run a preview");
  auto state = std::make_shared<PreviewState>();
  AddOverrideFlags(*command);
  command->Flags().Var(cli::NewBoolValue(state->quiet), "quiet", "q", "quiet output (do not print progress info)");
  command->Flags().AddFlag(command::cobra_flags::NewStartPositionTypesFlag(state->types));
  command->Flags().AddFlag(command::cobra_flags::NewStartPositionValuesFlag(state->values));
  state->count = &cli::AddCountFlag(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);

  auto check = [state](const cli::Command& cmd, const std::vector<std::string>& args) -> core::Status {
    if (args.size() != 1) return core::Fail(command::ErrWrongNumberOfArgs);
    if (*state->count < 0) return core::Fail(util::ErrCountCannotBeNegative);
    if (auto taken = TakeSqlArgument(args, 0, cmd.InOrStdin(), state->sql); !taken) return taken;
    // The state outlives one run, so positions from an earlier run are cleared before being
    // rebuilt.
    state->startPositions.clear();
    for (const auto& [stream, value] : state->values) {
      const auto type = state->types.find(stream);
      // Each stream with a value gets a position, with "TAG" as the type when none was given for
      // it. Values {orders: 5} and no types give orders {TAG, 5}; a type with no value is ignored.
      state->startPositions[stream] = {.Type = type != state->types.end() ? type->second : "TAG", .Value = value};
    }
    return core::Ok();
  };

  command->RunE = NewRunFunc(factories, Clients::BothPlanes, std::move(check),
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               // A stream with a null buffer writes nothing, which is how --quiet
                               // silences the progress text.
                               std::ostream discard(nullptr);
                               std::ostream& progress = state->quiet ? discard : cmd.ErrOrStderr();
                               // Until the watcher starts, a signal has its usual effect; from then
                               // on it cancels the preview. The watcher goes before the context.
                               CancelContext ctx(kPreviewTimeout);
                               auto watcher = CancelOnSignals(ctx, kStopSignals);
                               // Without a watcher the run stops before any request is made.
                               if (!watcher) return core::Status(core::Fail(watcher.error()));
                               RealStopwatch stopwatch;
                               return action(ctx, cmd.OutOrStdout(), progress, stopwatch, run.ControlPlane,
                                             run.DataPlane, state->sql, *state->count, state->startPositions);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
