/*
 * Tests the preview service. The control-plane client creates tokens for a SQL query; the
 * data-plane client starts a preview with a post grant and reads result pages with a get grant.
 * ServiceFixture supplies one client over a fake server whose routes tests set.
 * testing::ExpectEachSent runs each case against the fake server and returns the requests it
 * recorded. Further tests check that wrong success statuses and null pages or records are refused,
 * and that decoded preview records keep every digit of their numbers.
 */
#include "sdk/service/v1alpha2/preview/preview.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/codec/codec.hpp"
#include "support/recording_transport.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::preview {
namespace {

using testing::ExpectedRequest;
using testing::RecordedClient;
using testing::RecordingTransport;
using testing::Reply;

const std::string kPath = "/v1alpha2/sql/preview";
// The post grant's request text is sent verbatim as the start body. The get grant's request text
// never leaves the client; only its token does.
const common::DataPlaneRequestAndToken kPostGrant{.DataPlaneRequest = "opaque-request", .Token = "post-tok"};
const common::DataPlaneRequestAndToken kGetGrant{.DataPlaneRequest = "not sent", .Token = "get-tok"};

// cp and dp wrap the same fixture client, so both reach the same fake server.
struct PreviewServiceTest : ::testing::Test, testing::ServiceFixture {
  ControlPlaneClient cp{client};
  DataPlaneClient dp{client};
};

TEST_F(PreviewServiceTest, EachOperationSendsItsRequest) {
  struct Case {
    std::string name;
    // Each call receives both clients and uses the one its operation belongs to.
    std::function<core::Status(const ControlPlaneClient&, const DataPlaneClient&)> call;
    Reply reply;
    ExpectedRequest want;
    std::string pageToken;  // the Velquarin-Token header, when sent
  };
  const std::string json = "application/json";
  const Reply page{200, "application/json", R"({"id":"q"})", {}};
  const Case cases[] = {
      {"tokens without start positions",
       [](auto& c, auto&) { return testing::Done(c.CreateTokens({.Sql = "SELECT a<b", .StartPositions = {}})); },
       Reply{200, "application/json", R"({"data_plane_request":"r","get_token":"g","post_token":"p"})", {}},
       {"POST", "/v1alpha2/preview/tokens", {}, json, json, "", R"({"sql":"SELECT a\u003cb","start_positions":null})"},
       ""},
      {"tokens with start positions",
       [](auto& c, auto&) {
         // A map of start positions becomes an object of type/value pairs, and the empty value is
         // still written.
         return testing::Done(c.CreateTokens(
             {.Sql = "s", .StartPositions = std::map<std::string, StartPosition>{{"orders", {"latest", ""}}}}));
       },
       Reply{200, "application/json", R"({"data_plane_request":"r","get_token":"g","post_token":"p"})", {}},
       {"POST",
        "/v1alpha2/preview/tokens",
        {},
        json,
        json,
        "",
        R"({"sql":"s","start_positions":{"orders":{"type":"latest","value":""}}})"},
       ""},
      {"start",
       [](auto&, auto& d) { return testing::Done(d.Create(kPostGrant)); },
       Reply{201, "application/json", R"({"id":"q"})", {}},
       {"POST", kPath, {}, json, json, "Bearer post-tok", "opaque-request"},
       ""},
      {"page read: header only, no body or query",
       [](auto&, auto& d) { return testing::Done(d.Get(kGetGrant, "page-2")); },
       page,
       {"GET", kPath, {}, json, json, "Bearer get-tok", ""},
       "page-2"},
  };
  // The returned requests are in case order, so sent[i] pairs with cases[i].
  const auto sent = testing::ExpectEachSent(*this, cases, cp, dp);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Cases with an empty pageToken expect Get to give an empty string for the Velquarin-Token
    // header.
    EXPECT_EQ(sent[i].header.Get("Velquarin-Token"), cases[i].pageToken) << cases[i].name;
  }
}

// An empty page token still sends the header. The override's trailing slash does not double the
// slash before the path.
TEST(PreviewPageReadTest, SendsThePageTokenHeaderEvenWhenEmpty) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, R"({"id":"q"})"));
  DataPlaneClient dp{RecordedClient(rec, {WithServerOverride("https://dp.example/")})};
  ASSERT_TRUE(dp.Get(kGetGrant, ""));
  const http::Request sent = rec.Requests().at(0);
  EXPECT_EQ(sent.url, "https://dp.example/v1alpha2/sql/preview");
  EXPECT_TRUE(sent.body.empty());
  std::vector<std::string> tokenFields;
  // Matching the exact name collects every field with that casing, so a duplicate field would show
  // as a second entry.
  for (const auto& [name, value] : sent.header.Fields()) {
    if (name == "Velquarin-Token") tokenFields.push_back(value);
  }
  EXPECT_EQ(tokenFields, std::vector<std::string>{""}) << "sent once, in canonical form, with an empty value";
}

// Start accepts only 201 and the page read only 200, so a 200 on start and a 201 on read are
// refused; UnsupportedStatus pulls the refused status out of the error.
TEST_F(PreviewServiceTest, WrongSuccessStatusesAreRefused) {
  fake.Route("POST", kPath, Reply{200, "application/json", R"({"id":"q"})", {}});
  fake.Route("GET", kPath, Reply{201, "application/json", R"({"id":"q"})", {}});
  EXPECT_EQ(testing::UnsupportedStatus(testing::Done(dp.Create(kPostGrant))), 200);
  EXPECT_EQ(testing::UnsupportedStatus(testing::Done(dp.Get(kGetGrant, "t"))), 201);
}

// A null page and a null record inside results are both errors naming the method and path.
TEST_F(PreviewServiceTest, NullPagesAndNullRecordsAreErrors) {
  struct Case {
    std::string body, error;
  };
  const Case cases[] = {
      {"null", "empty response from server (GET /v1alpha2/sql/preview)"},
      {R"({"id":"q","results":[{"a":1},null]})", "empty item in response from server (GET /v1alpha2/sql/preview)"},
  };
  for (const auto& c : cases) {
    fake.Route("GET", kPath, Reply{200, "application/json", c.body, {}});
    const auto got = dp.Get(kGetGrant, "t");
    ASSERT_FALSE(got) << c.body;
    EXPECT_EQ(got.error().message(), c.error);
  }
}

// Record numbers are kept as their source text. 9007199254740993 would not survive a double, and
// uint64 max, int64 min and a 30-digit integer keep every digit. On re-encoding, keys come out
// sorted and number spellings are normalised: 0.10 becomes 0.1, 2.50 becomes 2.5 and 1E+21 becomes
// 1e+21. With escape_html off, "<" stays literal.
TEST(PreviewRecordTest, ResultsKeepEveryDigit) {
  const std::string results =
      R"({"id":"q","results":[{"big":9007199254740993,"max":18446744073709551615,"min":-9223372036854775808,)"
      R"("huge":123456789012345678901234567890,"f":0.10,"tiny":1e-7,"e":1E+21,)"
      R"("nested":{"z":[1,2.50,"x",true,null],"a":{}},"s":"a<b"}],"next_token":"n"})";
  auto page = codec::DecodeJson<Preview>(results);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->Results.size(), 1u);
  EXPECT_EQ(page->Results[0].at("big").text, "9007199254740993");
  EXPECT_EQ(codec::EncodeJson(page->Results[0], {.indent = 0, .escape_html = false}).value(),
            R"({"big":9007199254740993,"e":1e+21,"f":0.1,"huge":123456789012345678901234567890,)"
            R"("max":18446744073709551615,"min":-9223372036854775808,)"
            R"("nested":{"a":{},"z":[1,2.5,"x",true,null]},"s":"a<b","tiny":1e-7})");
  EXPECT_EQ(page->NextToken, "n");
}

// Absent results and next_token decode to empty values and are left out again when encoded, in
// both JSON and YAML.
TEST(PreviewRecordTest, AnEmptyPageLeavesResultsAndTokenOut) {
  auto page = codec::DecodeJson<Preview>(R"({"id":"q"})");
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_TRUE(page->Results.empty());
  EXPECT_TRUE(page->NextToken.empty());
  EXPECT_EQ(codec::EncodeJson(*page).value(), R"({"id":"q"})");
  EXPECT_EQ(codec::EncodeYaml(*page).value(), "id: q\n");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::preview
