// SQL preview of the built program against the fake platform: the requests it
// sends, the records and the progress lines it prints, and how it stops.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "machine.hpp"
#include "support/platform_tls.hpp"

namespace velquarin::e2e {
namespace {

using namespace std::chrono_literals;
using velquarin::testing::ErrorReply;
using velquarin::testing::FaultSwitches;
using velquarin::testing::PreviewScript;

const std::string kPage = "/v1alpha2/sql/preview";
const std::string kTokens = "/v1alpha2/preview/tokens";
const std::string kDone = "Submitting query... done! (took X.XXs)\nWaiting for results...\n";

// Times vary from run to run: "1.23s" reads "X.XXs".
std::string Masked(const std::string& progress) {
  return std::regex_replace(progress, std::regex(R"(\d+\.\d\ds)"), "X.XXs");
}

std::string Statistics(int records) {
  return "Records received:      " + std::to_string(records) + "\n" +
         (records > 0 ? "Time to first record:  X.XXs\n" : "") + "Total time:            X.XXs\n";
}

PreviewScript TwoPages() {
  return {.pages = {{R"([{"id":9007199254740993,"item":"a<b&c"},{"id":2,"price":1.50}])", 0ms},
                    {R"([{"id":3,"nested":{"z":1,"a":[1E+21,0.0000001]}}])", 400ms}}};
}

TEST(SqlPreviewE2E, PrintsRecordsAndProgressAndSendsTheRequestsInOrder) {
  Machine m;
  m.platform.Previews().Script("SELECT * FROM orders", TwoPages());
  const Outcome outcome = m.Run({"pipeline", "preview", "SELECT * FROM orders", "--start-position", "orders=earliest"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out,
            "{\"id\":9007199254740993,\"item\":\"a<b&c\"}\n"
            "{\"id\":2,\"price\":1.5}\n"
            "{\"id\":3,\"nested\":{\"a\":[1e+21,1e-7],\"z\":1}}\n");
  EXPECT_EQ(Masked(outcome.err), kDone + Statistics(3));

  const auto requests = m.Requests();
  ASSERT_GE(requests.size(), 3u) << ::testing::PrintToString(Lines(requests));
  EXPECT_EQ(Lines(requests)[0], "POST " + kTokens);
  EXPECT_EQ(requests[0].body,
            R"({"sql":"SELECT * FROM orders","start_positions":{"orders":{"type":"TAG","value":"earliest"}}})");
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  EXPECT_EQ(Lines(requests)[1], "POST " + kPage);
  EXPECT_EQ(requests[1].header.Get("Authorization"), "Bearer post-token-preview-0001");
  for (std::size_t i = 2; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Lines(requests)[i], "GET " + kPage);
    EXPECT_EQ(requests[i].header.Get("Authorization"), "Bearer get-token-preview-0001");
    EXPECT_EQ(requests[i].header.Get("Velquarin-Token"), "page-1-preview-0001");
    EXPECT_EQ(requests[i].header.Get("User-Agent"), kUserAgent);
    EXPECT_EQ(requests[i].body, "");
  }
}

TEST(SqlPreviewE2E, ReadsTheQueryFromInputAndStopsQuietlyAtTheCount) {
  Machine m;
  const std::string sql = "SELECT *\nFROM orders\n";
  m.platform.Previews().Script(sql, TwoPages());
  testing::ScratchDir::Write(m.scratch.work + "/query.sql", sql);
  const Outcome outcome = RunProgram({.args = {"pipeline", "preview", "-", "-c", "2", "-q"},
                                      .environment = {{"VELQUARIN_API_VERSION", std::nullopt}},
                                      .stdinPath = m.scratch.work + "/query.sql"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "{\"id\":9007199254740993,\"item\":\"a<b&c\"}\n{\"id\":2,\"price\":1.5}\n");
  // The count is reached on the first page: no page is asked for.
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{"POST " + kTokens, "POST " + kPage}));
  EXPECT_EQ(m.platform.Previews().TokenRequests().at(0)["sql"], sql);
}

// An empty record prints as an empty object; an integer of any length with
// every digit.
TEST(SqlPreviewE2E, EmptyRecordsAndLongIntegersPrintAsReceived) {
  Machine m;
  const std::string wide = "1" + std::string(350, '7');
  m.platform.Previews().Script("q", {.pages = {{R"([{},{"n":)" + wide + R"(,"e":{}}])", 0ms}}});
  const Outcome outcome = m.Run({"pipeline", "preview", "q", "-q"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "{}\n{\"e\":{},\"n\":" + wide + "}\n");
}

// A record that repeats a key keeps its last value, and the records beside
// it on the page keep every digit of their integers.
TEST(SqlPreviewE2E, IntegersKeepTheirDigitsBesideARepeatedKey) {
  const std::string exact =
      R"({"a":-9223372036854775809,"b":18446744073709551617,"c":123456789012345678901234567890123})";
  const struct {
    std::string name, page, out;
  } cases[] = {
      {"RepeatedKey", "[" + exact + R"(,{"d":1,"d":2}])", exact + "\n{\"d\":2}\n"},
      {"RepeatedKeyFirst", R"([{"d":1,"e":[1],"d":{"x":-0}},)" + exact + "]",
       "{\"d\":{\"x\":-0},\"e\":[1]}\n" + exact + "\n"},
      {"RepeatedKeyInTheSameRecord", R"([{"a":1,"c":123456789012345678901234567890123,"a":-9223372036854775809}])",
       R"({"a":-9223372036854775809,"c":123456789012345678901234567890123})"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.platform.Previews().Script("q", {.pages = {{c.page, 0ms}}});
    const Outcome outcome = m.Run({"pipeline", "preview", "q", "-q"});
    ASSERT_TRUE(Succeeded(outcome)) << outcome.out;
    EXPECT_EQ(outcome.out, c.out);
  }
}

TEST(SqlPreviewE2E, FailuresPrintTheStatisticsFirst) {
  struct Case {
    std::string name;
    std::string method, route;
    std::string progress;
    std::string records;
  };
  const Case cases[] = {
      {"Tokens", "POST", kTokens, Statistics(0), ""},
      {"Submit", "POST", kPage, "Submitting query..." + Statistics(0), ""},
      {"Page", "GET", kPage, kDone + Statistics(2),
       "{\"id\":9007199254740993,\"item\":\"a<b&c\"}\n{\"id\":2,\"price\":1.5}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.platform.Previews().Script("q", TwoPages());
    m.platform.Faults().FailNext(c.method, c.route, ErrorReply(503, "preview is resting", {}));
    const Outcome outcome = m.Run({"pipeline", "preview", "q"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.records + "Error: 503: preview is resting\n");
    EXPECT_TRUE(Masked(outcome.err).starts_with(c.progress + "Error: 503: preview is resting\nUsage:\n"))
        << outcome.err;
  }
}

// A page token that would split the request is refused before it is sent.
TEST(SqlPreviewE2E, APageTokenHoldingALineBreakIsNotSent) {
  Machine m;
  m.platform.Server().Route("POST", kPage, [](const RecordedRequest&) {
    return velquarin::testing::Reply{201, "application/json", R"({"id":"q","next_token":"t\r\nX-Evil: 1"})", {}};
  });
  const Outcome outcome = m.Run({"pipeline", "preview", "q"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("invalid header field value for \"Velquarin-Token\""), std::string::npos) << outcome.out;
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{"POST " + kTokens, "POST " + kPage}));
}

// Interrupt and termination end the preview while a page request hangs:
// the request is abandoned, the statistics printed, the exit status 0. A
// second interrupt changes nothing.
TEST(SqlPreviewE2E, SignalsStopAStalledPreviewAtOnce) {
  struct Case {
    std::string name;
    std::vector<int> signals;
  };
  const Case cases[] = {{"Interrupt", {SIGINT}}, {"Termination", {SIGTERM}}, {"TwoInterrupts", {SIGINT, SIGINT}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.platform.Previews().Script("q", TwoPages());
    m.platform.Faults().DelayNext("GET", kPage, 60s, FaultSwitches::kAlways);
    Process preview({.args = {"pipeline", "preview", "q"}, .environment = {{"VELQUARIN_API_VERSION", std::nullopt}}});
    // Wait until the page request hangs.
    const auto waitStart = std::chrono::steady_clock::now();
    while (Lines(m.Requests()).size() < 3 && std::chrono::steady_clock::now() - waitStart < 20s) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(Lines(m.Requests()).size(), 3u);
    const auto start = std::chrono::steady_clock::now();
    for (const int signal : c.signals) {
      preview.Signal(signal);
      std::this_thread::sleep_for(10ms);
    }
    const Outcome outcome = preview.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(Succeeded(outcome));
    EXPECT_EQ(outcome.out, "{\"id\":9007199254740993,\"item\":\"a<b&c\"}\n{\"id\":2,\"price\":1.5}\n");
    EXPECT_EQ(Masked(outcome.err), kDone + Statistics(2));
  }
}

// Each phase of a preview, stalled, ends within a second of an interrupt or
// a termination: before the watcher starts by the signal's own action, after
// it as a cancellation, with the statistics and status 0.
TEST(SqlPreviewE2E, EveryStalledPhaseEndsWithinASecondOfASignal) {
  struct Case {
    std::string name;
    int signal;
    bool dataPlaneUrl;          // without, the account is looked up first
    bool expired;               // the stored access token must be refreshed first
    std::string method, route;  // the request that stalls, if one does
    std::size_t requests;       // received once the stall is reached
    bool cancelled;             // else ended by the signal
    std::string progress;       // when cancelled
  };
  const Case cases[] = {
      {"Configuration", SIGINT, true, false, "", "", 0, false, ""},
      {"AccountLookup", SIGTERM, false, false, "GET", "/v1alpha2/accounts/{account}", 1, false, ""},
      {"RefreshForTheLookup", SIGINT, false, true, "POST", "/oauth/token", 1, false, ""},
      {"RefreshForTheTokens", SIGTERM, true, true, "POST", "/oauth/token", 1, true, Statistics(0)},
      {"Tokens", SIGINT, true, false, "POST", kTokens, 1, true, Statistics(0)},
      {"Submit", SIGTERM, true, false, "POST", kPage, 2, true, "Submitting query..." + Statistics(0)},
      {"BetweenPages", SIGINT, true, false, "", "", 5, true, kDone + Statistics(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    auto tls = velquarin::testing::PlatformTls::Start(m.platform.Server(), m.scratch.root);
    ASSERT_TRUE(tls) << tls.error().message();
    m.WriteConfig(c.dataPlaneUrl);
    if (c.expired) {
      testing::ScratchDir::Write(m.scratch.home + "/.velquarin/auth",
                                 std::string("version: 1.0.0\ntokens:\n    e2e:\n        access_token: stale\n"
                                             "        refresh_token: ") +
                                     velquarin::testing::kFakeRefreshToken + "\n        expiry: 2001-02-03T04:05:06Z\n",
                                 0600);
    }
    m.platform.Previews().Script("q", {.pages = {{R"([{"n":1}])", 0ms}}, .endless = true});
    if (!c.route.empty()) m.platform.Faults().DelayNext(c.method, c.route, 60s, FaultSwitches::kAlways);
    std::vector<std::string> args = {"pipeline", "preview", "q"};
    if (c.name == "Configuration") {
      // A configuration file that never comes: its reader waits for a writer.
      const std::string fifo = m.scratch.work + "/config";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      args.insert(args.end(), {"--conf-file", fifo});
    }
    auto environment = (*tls)->Environment();
    environment["VELQUARIN_API_VERSION"] = std::nullopt;
    Process preview({.args = args, .environment = environment});
    ASSERT_TRUE(AwaitRequests(m, c.requests));
    std::this_thread::sleep_for(300ms);  // into the stall
    const auto start = std::chrono::steady_clock::now();
    preview.Signal(c.signal);
    const Outcome outcome = preview.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    if (c.cancelled) {
      EXPECT_TRUE(Succeeded(outcome));
      EXPECT_EQ(outcome.out, c.progress.starts_with(kDone) ? "{\"n\":1}\n" : "");
      EXPECT_EQ(Masked(outcome.err), c.progress);
    } else {
      EXPECT_EQ(outcome.signal, c.signal) << outcome.status << " " << outcome.err;
    }
  }
}

// Records written to an output nobody reads: the write that waits for a
// reader is interrupted, and the run ends as cancelled.
TEST(SqlPreviewE2E, ASignalEndsAWriteThatWaitsForAReader) {
  Machine m;
  std::string page = "[";
  for (int i = 0; i < 400; ++i) page += (i > 0 ? "," : "") + std::string(R"({"note":"a record of some length"})");
  page += "]";
  m.platform.Previews().Script("q", {.pages = {{page, 0ms}}, .endless = true});
  UnreadPipe pipe;
  Process preview(m.Prepared({.args = {"pipeline", "preview", "q"}, .stdoutPath = pipe.Path()}));
  ASSERT_TRUE(AwaitRequests(m, 2));
  std::this_thread::sleep_for(500ms);  // the pipe is full long before
  EXPECT_EQ(m.Requests().size(), 2u);
  const auto start = std::chrono::steady_clock::now();
  preview.Signal(SIGINT);
  const Outcome outcome = preview.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(Succeeded(outcome));
  // Some records, and not all of the page, were written.
  const std::string progress =
      std::regex_replace(Masked(outcome.err), std::regex("received: +[1-9][0-9]*\n"), "received: N\n");
  EXPECT_EQ(progress, kDone +
                          "Records received: N\n"
                          "Time to first record:  X.XXs\n"
                          "Total time:            X.XXs\n");
  EXPECT_EQ(outcome.err.find("Records received:      400\n"), std::string::npos) << outcome.err;
  EXPECT_EQ(m.Requests().size(), 2u);
}

}  // namespace
}  // namespace velquarin::e2e
