#include "v1alpha2/pipeline/sql_preview.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/client.hpp"
#include "sdk/service/auth/context.hpp"
#include "support/platform/loopback_clients.hpp"
#include "support/platform/stateful_platform.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

using namespace std::chrono_literals;
using velquarin::testing::ErrorReply;
using velquarin::testing::Json;
using velquarin::testing::PreviewPage;
using velquarin::testing::PreviewScript;
using velquarin::testing::StatefulPlatform;

const std::string kPage = "/v1alpha2/sql/preview";
const std::string kTokens = "/v1alpha2/preview/tokens";

// Times vary from run to run: "1.23s" reads "X.XXs".
std::string Masked(const std::string& progress) {
  return std::regex_replace(progress, std::regex(R"(\d+\.\d\ds)"), "X.XXs");
}

// "METHOD path" of each request.
std::vector<std::string> Lines(const StatefulPlatform& platform) {
  std::vector<std::string> lines;
  for (const auto& r : platform.Requests()) lines.push_back(r.method + " " + r.path);
  return lines;
}

// One preview run against the loopback platform.
struct Preview {
  StatefulPlatform platform;
  std::ostringstream out, progress;
  RealStopwatch stopwatch;

  core::Status Run(const std::string& sql, std::int64_t count = 0, CancelContext::Clock::duration timeout = 120s,
                   const PreviewStartPositions& positions = {}) {
    CancelContext ctx(timeout);
    return RunPreview(ctx, out, progress, stopwatch, velquarin::testing::ControlPlaneOf(platform),
                      velquarin::testing::DataPlaneOf(platform), sql, count, positions);
  }
};

const std::string kDone =
    "Submitting query... done! (took X.XXs)\n"
    "Waiting for results...\n";

TEST(SqlPreview, PrintsRecordsAsTheyArriveWithExactNumbers) {
  Preview p;
  p.platform.Previews().Script(
      "SELECT * FROM orders",
      PreviewScript{.pages = {{R"([{"id":9007199254740993,"note":"a<b&c","z":{"b":1,"a":1.50}},{"id":-0}])", 0ms},
                              {R"([{"huge":123456789012345678901234567890,"f":1E+21,"tiny":0.0000001}])", 400ms}}});
  const auto done = p.Run("SELECT * FROM orders", 0, 120s, {{"orders", {.Type = "TAG", .Value = "earliest"}}});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(p.out.str(),
            "{\"id\":9007199254740993,\"note\":\"a<b&c\",\"z\":{\"a\":1.5,\"b\":1}}\n"
            "{\"id\":-0}\n"
            "{\"f\":1e+21,\"huge\":123456789012345678901234567890,\"tiny\":1e-7}\n");
  EXPECT_EQ(Masked(p.progress.str()), kDone +
                                          "Records received:      3\n"
                                          "Time to first record:  X.XXs\n"
                                          "Total time:            X.XXs\n");

  // The second page is released later: the reader polls, every 300 ms or so.
  const auto requests = p.platform.Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_LE(requests.size(), 6u);
  EXPECT_EQ(requests[0].method + " " + requests[0].path, "POST " + kTokens);
  EXPECT_EQ(requests[0].body,
            R"({"sql":"SELECT * FROM orders","start_positions":{"orders":{"type":"TAG","value":"earliest"}}})");
  EXPECT_EQ(requests[1].method + " " + requests[1].path, "POST " + kPage);
  EXPECT_EQ(requests[1].header.Get("Authorization"), "Bearer post-token-preview-0001");
  EXPECT_EQ(requests[1].body, Json::parse(requests[1].body).dump());  // the grant's request text
  for (std::size_t i = 2; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method + " " + requests[i].path, "GET " + kPage);
    EXPECT_EQ(requests[i].header.Get("Authorization"), "Bearer get-token-preview-0001");
    EXPECT_EQ(requests[i].header.Get("Velquarin-Token"), "page-1-preview-0001");
    EXPECT_EQ(requests[i].header.Get("Content-Type"), "application/json");
    EXPECT_EQ(requests[i].body, "");
    EXPECT_EQ(requests[i].query, "");
  }
}

// An empty record is an object, at the top as inside; an integer keeps every
// digit however long it is.
TEST(SqlPreview, EmptyRecordsAndLongIntegersPrintAsReceived) {
  const std::string wide = "9" + std::string(400, '8');
  Preview p;
  p.platform.Previews().Script(
      "q", PreviewScript{.pages = {{R"([{},{"a":{},"b":[]},{"n":)" + wide + R"(,"m":[-)" + wide + "]}]", 0ms}}});
  const auto done = p.Run("q");
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(p.out.str(), "{}\n{\"a\":{},\"b\":[]}\n{\"m\":[-" + wide + "],\"n\":" + wide + "}\n");
}

TEST(SqlPreview, CountEndsThePreviewWithoutAnotherRequest) {
  Preview p;
  p.platform.Previews().Script(
      "q", PreviewScript{.pages = {{R"([{"n":1},{"n":2},{"n":3},{"n":4},{"n":5}])", 0ms}, {R"([{"n":6}])", 0ms}}});
  ASSERT_TRUE(p.Run("q", 3));
  EXPECT_EQ(p.out.str(), "{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n");
  EXPECT_EQ(Lines(p.platform), (std::vector<std::string>{"POST " + kTokens, "POST " + kPage}));
  EXPECT_TRUE(Masked(p.progress.str())
                  .ends_with("Records received:      3\n"
                             "Time to first record:  X.XXs\n"
                             "Total time:            X.XXs\n"));
}

TEST(SqlPreview, EmptyPreviewHasNoTimeToFirstRecord) {
  Preview p;
  p.platform.Previews().Script("q", PreviewScript{.pages = {{"[]", 0ms}}});
  ASSERT_TRUE(p.Run("q"));
  EXPECT_EQ(p.out.str(), "");
  EXPECT_EQ(Masked(p.progress.str()), kDone +
                                          "Records received:      0\n"
                                          "Total time:            X.XXs\n");
}

// Every failure ends the run with its error, after the statistics.
TEST(SqlPreview, FailuresComeAfterTheStatistics) {
  struct Case {
    std::string name;
    std::string method, route;
    bool malformed;
    std::string error;
    std::string progress;
  };
  const std::string kZero = "Records received:      0\nTotal time:            X.XXs\n";
  const Case cases[] = {
      {"TokenRequest", "POST", kTokens, false, "503: preview is resting", kZero},
      {"Submit", "POST", kPage, false, "503: preview is resting", "Submitting query..." + kZero},
      {"PageRead", "GET", kPage, false, "503: preview is resting",
       kDone + "Records received:      1\nTime to first record:  X.XXs\nTotal time:            X.XXs\n"},
      {"MalformedPage", "GET", kPage, true, "",
       kDone + "Records received:      1\nTime to first record:  X.XXs\n"
               "Total time:            X.XXs\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preview p;
    p.platform.Previews().Script("q", PreviewScript{.pages = {{R"([{"n":1}])", 0ms}, {R"([{"n":2}])", 0ms}}});
    if (c.malformed) {
      p.platform.Faults().MalformNext(c.method, c.route);
    } else {
      p.platform.Faults().FailNext(c.method, c.route, ErrorReply(503, "preview is resting", {}));
    }
    const auto done = p.Run("q");
    ASSERT_FALSE(done);
    if (!c.error.empty()) {
      EXPECT_EQ(done.error().message(), c.error);
    }
    EXPECT_EQ(Masked(p.progress.str()), c.progress);
  }
}

TEST(SqlPreview, AFailedRecordWriteEndsThePreview) {
  Preview p;
  p.platform.Previews().Script("q", PreviewScript{.pages = {{R"([{"n":1},{"n":2}])", 0ms}}});
  p.out.setstate(std::ios::badbit);
  ASSERT_FALSE(p.Run("q"));
  EXPECT_TRUE(Masked(p.progress.str()).ends_with("Records received:      0\nTotal time:            X.XXs\n"));
}

// The time-out aborts a page request that never ends, and the run ends as a
// cancellation between pages does: no error, statistics printed.
TEST(SqlPreview, TimeOutAbortsAStalledPage) {
  Preview p;
  p.platform.Previews().Script("q", PreviewScript{.pages = {{R"([{"n":1}])", 0ms}, {R"([{"n":2}])", 0ms}}});
  p.platform.Faults().DelayNext("GET", kPage, 60s);
  const auto start = std::chrono::steady_clock::now();
  const auto done = p.Run("q", 0, 700ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_LT(took, 3s);
  EXPECT_GE(took, 700ms);
  EXPECT_EQ(p.out.str(), "{\"n\":1}\n");
  EXPECT_TRUE(Masked(p.progress.str())
                  .ends_with("Records received:      1\n"
                             "Time to first record:  X.XXs\n"
                             "Total time:            X.XXs\n"));
}

// A cancellation between pages ends the wait at once.
TEST(SqlPreview, CancelEndsTheWaitBetweenPages) {
  Preview p;
  p.platform.Previews().Script("q", PreviewScript{.pages = {{R"([{"n":1}])", 0ms}}, .endless = true});
  CancelContext ctx(120s);
  std::thread canceller([&ctx] {
    std::this_thread::sleep_for(1s);
    ctx.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto done = RunPreview(ctx, p.out, p.progress, p.stopwatch, velquarin::testing::ControlPlaneOf(p.platform),
                               velquarin::testing::DataPlaneOf(p.platform), "q", 0, {});
  const auto took = std::chrono::steady_clock::now() - start;
  canceller.join();
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_LT(took, 2s);
  EXPECT_EQ(p.out.str(), "{\"n\":1}\n");
  // Polling every 300 ms: a handful of page requests in one second, not a busy loop.
  const auto reads = p.platform.Requests().size() - 2;
  EXPECT_GE(reads, 2u);
  EXPECT_LE(reads, 5u);
}

TEST(Stopwatch, SumsItsSpans) {
  RealStopwatch watch;
  EXPECT_EQ(watch.Elapsed(), 0ns);
  watch.Stop();  // not running: nothing
  EXPECT_EQ(watch.Elapsed(), 0ns);
  watch.Start();
  std::this_thread::sleep_for(20ms);
  watch.Start();  // running: the span goes on
  watch.Stop();
  const auto first = watch.Elapsed();
  EXPECT_GE(first, 20ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(watch.Elapsed(), first);  // stopped: does not grow
  watch.Start();
  std::this_thread::sleep_for(20ms);
  EXPECT_GE(watch.Elapsed(), first + 20ms);
}

TEST(CancelContext, BecomesReadyAtItsTimeOutOrWhenCancelled) {
  CancelContext timed(100ms);
  EXPECT_FALSE(timed.Done());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(timed.WaitFor(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(timed.Flag()->load());

  CancelContext cancelled(120s);
  EXPECT_FALSE(cancelled.WaitFor(10ms));
  cancelled.Cancel();
  EXPECT_TRUE(cancelled.Done());
  EXPECT_TRUE(cancelled.WaitFor(10s));
}

// The command's own checks and what it hands the action, run in-process.
struct CommandRun {
  cli::Command root{"velquarin"};
  std::ostringstream out, err;
  std::istringstream in;
  int configs = 0;
  bool called = false;
  std::string sql;
  std::int64_t count = -1;
  PreviewStartPositions positions;
  std::string progress;
  bool interrupt = false;  // the action raises an interrupt and waits for the cancellation

  explicit CommandRun(std::string input = "") : in(std::move(input)) {
    root.SetOut(out);
    root.SetErr(err);
    root.SetIn(in);
    auto client = *NewClient("acme");
    PreviewImpl spy = [this](CancelContext& ctx, std::ostream&, std::ostream& progressWriter, Stopwatch&,
                             const appconfig::ClientPtr&, const appconfig::ClientPtr&, const std::string& text,
                             std::int64_t n, const PreviewStartPositions& starts) {
      called = true;
      EXPECT_FALSE(ctx.Done());
      if (interrupt) {
        ::kill(::getpid(), SIGINT);
        EXPECT_TRUE(ctx.WaitFor(10s));
      }
      sql = text;
      count = n;
      positions = starts;
      progressWriter << "progress";
      progressWriter.flush();
      return core::Ok();
    };
    auto config = [this](util::fs::FileSystemPtr, const cli::FlagSet&,
                         const std::vector<appconfig::ConfigOption>&) -> core::Result<appconfig::ConfigPtr> {
      ++configs;
      return std::make_shared<appconfig::Config>();
    };
    auto controlPlane = [client](appconfig::Config&, appconfig::HttpClientPtr) -> core::Result<appconfig::ClientPtr> {
      return client;
    };
    auto dataPlane = [client](appconfig::Config&, appconfig::HttpClientPtr,
                              const appconfig::ClientPtr&) -> core::Result<appconfig::ClientPtr> { return client; };
    root.AddCommand(NewPreviewCommand(spy, {util::fs::NewOsFs(), config, controlPlane, dataPlane}));
  }
  core::Status operator()(std::vector<std::string> args) {
    args.insert(args.begin(), "preview");
    return root.Execute(args);
  }
};

TEST(PreviewCommand, RefusesBeforeTheConfiguration) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {"NoSql", {}, "wrong number of args"},
      {"TwoArguments", {"SELECT", "*"}, "wrong number of args"},
      {"NegativeCount", {"SELECT 1", "-c", "-1"}, "count cannot be negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRun run;
    const auto done = run(c.args);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.error);
    EXPECT_EQ(run.configs, 0);
    EXPECT_FALSE(run.called);
  }
}

TEST(PreviewCommand, HandsTheActionItsArguments) {
  CommandRun run;
  const auto done =
      run({"SELECT * FROM orders", "--count", "7", "--start-position", "orders=earliest", "--start-position",
           "users=latest", "--start-position-type", "users=OFFSET", "--start-position-type", "ignored=TAG"});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(run.configs, 1);
  EXPECT_EQ(run.sql, "SELECT * FROM orders");
  EXPECT_EQ(run.count, 7);
  const PreviewStartPositions want = {{"orders", {.Type = "TAG", .Value = "earliest"}},
                                      {"users", {.Type = "OFFSET", .Value = "latest"}}};
  EXPECT_EQ(run.positions.size(), want.size());
  for (const auto& [stream, position] : want) {
    ASSERT_TRUE(run.positions.contains(stream)) << stream;
    EXPECT_EQ(run.positions.at(stream).Type, position.Type) << stream;
    EXPECT_EQ(run.positions.at(stream).Value, position.Value) << stream;
  }
  EXPECT_EQ(run.err.str(), "progress");
}

TEST(PreviewCommand, DashReadsTheWholeInputAndQuietDiscardsProgress) {
  CommandRun run("SELECT *\nFROM orders\n\n");
  const auto done = run({"-", "-q"});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(run.sql, "SELECT *\nFROM orders\n\n");
  EXPECT_EQ(run.count, 0);
  EXPECT_TRUE(run.positions.empty());
  EXPECT_EQ(run.err.str(), "");
  EXPECT_EQ(run.out.str(), "");
}

// What the preview may touch of the process: its threads, the signal mask of
// the calling thread, and the handlers of the two signals.
struct ProcessState {
  std::size_t threads = 0;
  std::vector<int> blocked;
  std::vector<std::pair<std::uintptr_t, int>> handlers;  // handler and flags, SIGINT then SIGTERM

  static ProcessState Now() {
    ProcessState state;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++state.threads;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&mask, signal) == 1) state.blocked.push_back(signal);
    }
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction action {};
      sigaction(signal, nullptr, &action);
      // The flags a program chooses; the C library adds one of its own to every handler it sets.
      const int chosen = action.sa_flags & (SA_RESTART | SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK);
      state.handlers.emplace_back(reinterpret_cast<std::uintptr_t>(action.sa_handler), chosen);
    }
    return state;
  }
  bool operator==(const ProcessState&) const = default;
  friend void PrintTo(const ProcessState& state, std::ostream* out) {
    *out << state.threads << " threads, blocked " << ::testing::PrintToString(state.blocked) << ", handlers "
         << ::testing::PrintToString(state.handlers);
  }
};

void OnTerm(int) {}

// Run after run in one process, with and without an interrupt, the command
// leaves the threads, the mask and the handlers as it found them, and each
// run's watcher turns the interrupt into cancellation.
TEST(PreviewCommand, RunsLeaveTheProcessAsTheyFoundIt) {
  // A known start: both signals deliverable, SIGTERM with a handler of its own.
  sigset_t stops, saved;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &stops, &saved);
  struct sigaction own {
  }, savedTerm{};
  own.sa_handler = OnTerm;
  sigemptyset(&own.sa_mask);
  own.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &own, &savedTerm);

  const ProcessState before = ProcessState::Now();
  for (int i = 0; i < 100; ++i) {
    CommandRun run;
    run.interrupt = i % 10 == 0;
    const auto done = run({"SELECT 1"});
    ASSERT_TRUE(done) << done.error().message();
    ASSERT_TRUE(run.called);
  }
  EXPECT_EQ(ProcessState::Now(), before);

  sigaction(SIGTERM, &savedTerm, nullptr);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// The time-out also aborts the refresh of an expired access token, which the
// first request of the preview needs.
TEST(SqlPreview, TimeOutAbortsAStalledTokenRefresh) {
  Preview p;
  p.platform.Previews().Script("q", PreviewScript{.pages = {{R"([{"n":1}])", 0ms}}});
  p.platform.Faults().DelayNext("POST", "/oauth/token", 30s);
  auto config = std::make_shared<service::auth::Config>();
  // The token endpoint is the loopback platform's.
  config->Client = std::make_shared<http::HttpClient>(
      [url = p.platform.Url(), curl = http::NewCurlTransport()](http::Request& request) {
        request.url = url + "/oauth/token";
        return curl(request);
      });
  auto session = service::auth::NewContext(config);
  session->SetToken(service::auth::TokenSet{.AccessToken = "stale",
                                            .RefreshToken = velquarin::testing::kFakeRefreshToken,
                                            .IdToken = "",
                                            .Expiry = core::Time::FromUnix(1000000000)});
  const auto controlPlane = *NewClient("acme", {WithServerOverride(p.platform.Url()), WithAuthContext(session)});

  CancelContext ctx(700ms);
  const auto start = std::chrono::steady_clock::now();
  const auto done = RunPreview(ctx, p.out, p.progress, p.stopwatch, controlPlane,
                               velquarin::testing::DataPlaneOf(p.platform), "q", 0, {});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_GE(took, 700ms);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(p.out.str(), "");
  EXPECT_EQ(Masked(p.progress.str()), "Records received:      0\nTotal time:            X.XXs\n");
  EXPECT_EQ(Lines(p.platform), std::vector<std::string>{"POST /oauth/token"});
}

}  // namespace
}  // namespace velquarin::v1alpha2::pipeline
