/*
 * Checks the metrics helpers: IsEmpty, and the policy DataPlaneMetricsFetcher applies when
 * choosing between stored fallback metrics and live data-plane metrics. The fetcher is given the
 * resource state, the fallback and two callbacks, one for the token and one for the metrics; each
 * test callback counts its calls, so the cases check both the result and whether the data plane
 * was asked. Results are told apart by a record total under the "_total" key, kStored for the
 * fallback and kLive for the data plane.
 */
#include "v1alpha2/metrics/metrics.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velquarin::v1alpha2::metrics {
namespace {

namespace api = service::v1alpha2;

// Puts the total under "_total", the key FollowsThePolicy reads back.
Metrics WithSource(double recordsTotal) {
  Metrics m;
  m.Sources["_total"].RecordsInTotal = recordsTotal;
  return m;
}

Metrics WithSink(double recordsTotal) {
  Metrics m;
  m.Sinks["_total"].RecordsOutTotal = recordsTotal;
  return m;
}

// No source and no sink; additional values do not make metrics non-empty.
Metrics OnlyAdditional() {
  Metrics m;
  m.Additional["lag"] = 3;
  return m;
}

// Only sources and sinks count: a sink whose total is 0 makes metrics non-empty, and Additional
// values alone do not.
TEST(IsEmpty, CountsOnlySourcesAndSinks) {
  EXPECT_TRUE(IsEmpty(std::nullopt));
  EXPECT_TRUE(IsEmpty(Metrics{}));
  EXPECT_TRUE(IsEmpty(OnlyAdditional()));
  EXPECT_FALSE(IsEmpty(WithSource(1)));
  EXPECT_FALSE(IsEmpty(WithSink(0)));
}

// Which side a result came from, told apart by its record total.
constexpr double kStored = 7;
constexpr double kLive = 42;

// One fetch scenario. When total is unset and emptyResult is false, the result must be an empty
// optional.
struct FetchCase {
  std::string name;
  api::ActualObjectState state;
  std::optional<Metrics> fallback;
  std::optional<std::string> tokenFailure;
  std::optional<std::string> metricsFailure;
  std::optional<Metrics> live;  // what the data plane answers when asked
  // Expected:
  int requests;                 // token and metrics calls made
  std::optional<double> total;  // records total of the result; nullopt: no metrics
  bool emptyResult = false;     // the result is present and empty
  std::string error = {};
};

class FetchTest : public ::testing::TestWithParam<FetchCase> {};

// The callbacks capture the case and the counter by reference; the fetcher does not outlive this
// test.
TEST_P(FetchTest, FollowsThePolicy) {
  const FetchCase& c = GetParam();
  int requests = 0;
  const DataPlaneMetricsFetcher fetcher{
      .ResourceState = c.state,
      .FallbackMetrics = c.fallback,
      .GetToken = [&]() -> core::Result<DataPlaneRequestAndToken> {
        ++requests;
        if (c.tokenFailure) return core::Fail(*c.tokenFailure);
        return DataPlaneRequestAndToken{.DataPlaneRequest = "req", .Token = "tok"};
      },
      .GetMetrics = [&](const DataPlaneRequestAndToken& grant) -> core::Result<Metrics> {
        ++requests;
        EXPECT_EQ(grant.Token, "tok");
        EXPECT_EQ(grant.DataPlaneRequest, "req");
        if (c.metricsFailure) return core::Fail(*c.metricsFailure);
        // Dereferenced unchecked, so every case where GetMetrics can be reached with no metrics
        // failure must give live metrics.
        return *c.live;
      },
  };
  // Fetch yields a Result holding an optional Metrics: an error, no metrics, or metrics that may
  // be empty.
  const auto got = fetcher.Fetch();
  EXPECT_EQ(requests, c.requests);
  if (!c.error.empty()) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.error);
    return;
  }
  ASSERT_TRUE(got) << got.error().message();
  if (c.emptyResult) {
    ASSERT_TRUE(got->has_value());
    EXPECT_TRUE(IsEmpty(*got));
  } else if (c.total) {
    ASSERT_TRUE(got->has_value());
    const auto& m = **got;
    // Live cases may answer with a sink while the fallback has a source, so the total is read from
    // whichever side has "_total".
    const double total =
        m.Sources.contains("_total") ? m.Sources.at("_total").RecordsInTotal : m.Sinks.at("_total").RecordsOutTotal;
    EXPECT_EQ(total, *c.total);
  } else {
    EXPECT_FALSE(got->has_value());
  }
}

// A state that is not running returns the fallback without asking. When running, a token then
// metrics are requested; non-empty live metrics win, empty ones give way to a non-empty fallback,
// and a failure is hidden only by a fallback that is present. An empty Metrics fallback does not
// hide a metrics failure.
INSTANTIATE_TEST_SUITE_P(
    Fetch, FetchTest,
    ::testing::Values(FetchCase{"NotRunningKeepsStoredWithoutRequests", api::ActualObjectStateStopped,
                                WithSource(kStored), std::nullopt, std::nullopt, WithSource(kLive), 0, kStored},
                      FetchCase{"NotRunningWithoutStoredGivesNone", api::ActualObjectStateStarting, std::nullopt,
                                std::nullopt, std::nullopt, WithSource(kLive), 0, std::nullopt},
                      FetchCase{"LiveReplacesStored", api::ActualObjectStateRunning, WithSource(kStored), std::nullopt,
                                std::nullopt, WithSink(kLive), 2, kLive},
                      FetchCase{"EmptyLiveKeepsStored", api::ActualObjectStateRunning, WithSink(kStored), std::nullopt,
                                std::nullopt, OnlyAdditional(), 2, kStored},
                      FetchCase{"EmptyLiveOverEmptyStored", api::ActualObjectStateRunning, OnlyAdditional(),
                                std::nullopt, std::nullopt, Metrics{}, 2, std::nullopt, true},
                      FetchCase{"EmptyLiveWithoutStored", api::ActualObjectStateRunning, std::nullopt, std::nullopt,
                                std::nullopt, Metrics{}, 2, std::nullopt, true},
                      FetchCase{"TokenFailureHiddenByStored", api::ActualObjectStateRunning, WithSource(kStored),
                                "denied", std::nullopt, std::nullopt, 1, kStored},
                      FetchCase{"TokenFailureWithoutStored", api::ActualObjectStateRunning, std::nullopt, "denied",
                                std::nullopt, std::nullopt, 1, std::nullopt, false,
                                "error authorizing metrics request: denied"},
                      FetchCase{"MetricsFailureOverEmptyStored", api::ActualObjectStateRunning, Metrics{}, std::nullopt,
                                "gone", std::nullopt, 2, std::nullopt, false, "error fetching metrics: gone"}),
    [](const auto& info) { return info.param.name; });

// RawFetch asks the data plane even when stopped, ignores the fallback, and returns the live
// result as it is, empty or not.
TEST(RawFetch, AsksWhateverTheStateAndKeepsTheCause) {
  int requests = 0;
  const DataPlaneMetricsFetcher fetcher{
      .ResourceState = api::ActualObjectStateStopped,
      .FallbackMetrics = WithSource(kStored),
      .GetToken = [&]() -> core::Result<DataPlaneRequestAndToken> {
        ++requests;
        return DataPlaneRequestAndToken{};
      },
      .GetMetrics = [&](const DataPlaneRequestAndToken&) -> core::Result<Metrics> {
        ++requests;
        return Metrics{};
      },
  };
  const auto got = fetcher.RawFetch();
  ASSERT_TRUE(got);
  EXPECT_EQ(requests, 2);
  ASSERT_TRUE(got->has_value());
  EXPECT_TRUE(IsEmpty(*got));

  // The sentinel lets the test check that the wrapped error keeps its cause.
  const core::Error sentinel = core::Error::Sentinel("refused");
  const DataPlaneMetricsFetcher failing{
      .ResourceState = api::ActualObjectStateRunning,
      .FallbackMetrics = std::nullopt,
      .GetToken = [&]() -> core::Result<DataPlaneRequestAndToken> { return DataPlaneRequestAndToken{}; },
      .GetMetrics = [&](const DataPlaneRequestAndToken&) -> core::Result<Metrics> { return core::Fail(sentinel); },
  };
  const auto failed = failing.RawFetch();
  ASSERT_FALSE(failed);
  // The message gains the "error fetching metrics: " prefix, and Is still finds the sentinel
  // underneath.
  EXPECT_EQ(failed.error().message(), "error fetching metrics: refused");
  EXPECT_TRUE(failed.error().Is(sentinel));
}

}  // namespace
}  // namespace velquarin::v1alpha2::metrics
