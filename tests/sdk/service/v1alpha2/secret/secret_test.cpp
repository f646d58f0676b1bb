/*
 * Tests the secret service clients: control-plane create, get, update, delete, list and
 * write-token calls, and the data-plane write of a plaintext value. The first test pairs each call
 * with a canned reply and the request expected on the wire. Later tests check that status codes
 * outside the accepted one are refused, that error messages never echo the plaintext, and that
 * null list items fail. The rest cover how Secret records encode and how requests validate. Most
 * tests use the fixture's fake server, while the write test uses a recording transport so that
 * exact header fields can be seen.
 */
#include "sdk/service/v1alpha2/secret/secret.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/codec/codec.hpp"
#include "core/encoding.hpp"
#include "support/recording_transport.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::secret {
namespace {

using testing::ExpectedRequest;
using testing::RecordedClient;
using testing::RecordingTransport;
using testing::Reply;

// A full server answer with every key present, so the list-page test can also use it as the
// canonical encoding to compare against.
const std::string kSecretJson = R"({"id":"s1","name":"db","description":"","create_time":"2024-01-02T03:04:05Z",)"
                                R"("update_time":"2024-01-02T03:04:05Z"})";
// The data-plane request text is sent verbatim as the body and the token as a bearer credential,
// as the write case expects ("Bearer w-tok" and body {"secret":"s1"}).
const common::DataPlaneRequestAndToken kGrant{.DataPlaneRequest = R"({"secret":"s1"})", .Token = "w-tok"};

// Both clients are built from the fixture's one client, so control-plane and data-plane calls
// reach the same fake server and its routes.
struct SecretServiceTest : ::testing::Test, testing::ServiceFixture {
  ControlPlaneClient cp{client};
  DataPlaneClient dp{client};
};

TEST_F(SecretServiceTest, EachOperationSendsItsRequest) {
  struct Case {
    std::string name;
    // Results that carry a value are folded by testing::Done, so each case is judged only on
    // success and on the request it sent.
    std::function<core::Status(const ControlPlaneClient&, const DataPlaneClient&)> call;
    Reply reply;
    ExpectedRequest want;
    std::string plaintext;  // the Velquarin-Plaintext-Base64 header, when sent
  };
  const std::string json = "application/json";
  // The raw text has a space, angle brackets and a newline, and the write case expects its base64
  // form in the header unchanged.
  const std::string value = core::Base64Encode("p@ss <word>\n");
  const Reply ok{200, "application/json", kSecretJson, {}};
  // The get case shows the id being percent-encoded ("s 1" becomes "s%201"). Create and update
  // send empty descriptions as explicit keys. List sends page_token even when it is empty. Delete
  // and write succeed only on 204, and create only on 201.
  const Case cases[] = {
      {"create without description sends it empty",
       [](auto& c, auto&) { return testing::Done(c.Create({.Name = "db", .Description = ""})); },
       Reply{201, "application/json", kSecretJson, {}},
       {"POST", "/v1alpha2/secrets", {}, json, json, "", R"({"name":"db","description":""})"},
       ""},
      {"get",
       [](auto& c, auto&) { return testing::Done(c.Get("s 1")); },
       ok,
       {"GET", "/v1alpha2/secrets/s%201", {}, json, "", "", ""},
       ""},
      {"update sends the whole request",
       [](auto& c, auto&) { return testing::Done(c.Update({.Id = "s1", .Name = "db2", .Description = ""})); },
       ok,
       {"PATCH", "/v1alpha2/secrets/s1", {}, json, json, "", R"({"id":"s1","name":"db2","description":""})"},
       ""},
      {"delete",
       [](auto& c, auto&) { return c.Delete("s1"); },
       Reply{204, "", "", {}},
       {"DELETE", "/v1alpha2/secrets/s1", {}, "", "", "", ""},
       ""},
      {"list",
       [](auto& c, auto&) { return testing::Done(c.List(20, "")); },
       Reply{200, "application/json", R"({"items":[]})", {}},
       {"GET", "/v1alpha2/secrets", {"page_size=20", "page_token="}, json, "", "", ""},
       ""},
      {"write token",
       [](auto& c, auto&) { return testing::Done(c.GetWriteSecretRequestAndToken("s1")); },
       Reply{200, "application/json", R"({"data_plane_request":"r","token":"t"})", {}},
       {"POST", "/v1alpha2/secrets/s1/plaintext/token", {}, json, "", "", ""},
       ""},
      {"write value",
       [&](auto&, auto& d) { return d.WriteSecretPlaintext(kGrant, value); },
       Reply{204, "", "", {}},
       {"POST", "/v1alpha2/secrets/plaintext", {}, "", json, "Bearer w-tok", R"({"secret":"s1"})"},
       value},
  };
  // The loop below pairs sent[i] with cases[i], so it relies on the returned requests following
  // the order of the cases.
  const auto sent = testing::ExpectEachSent(*this, cases, cp, dp);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Cases other than the write expect an empty result here, meaning no plaintext header was
    // sent.
    EXPECT_EQ(sent[i].header.Get("Velquarin-Plaintext-Base64"), cases[i].plaintext) << cases[i].name;
  }
}

// Uses a recording transport rather than the fake server so duplicate header fields and exact
// values are visible. The empty value checks that an empty header is still sent, exactly once.
TEST(SecretWriteTest, SendsTheValueUnchangedEvenWhenEmpty) {
  for (const std::string& value : {std::string(), core::Base64Encode("s3cr3t")}) {
    RecordingTransport rec;
    rec.Push(RecordingTransport::Json(204, "", ""));
    DataPlaneClient dp{RecordedClient(rec, {WithServerOverride("https://dp.example")})};
    ASSERT_TRUE(dp.WriteSecretPlaintext(kGrant, value));
    const http::Request sent = rec.Requests().at(0);
    std::vector<std::string> fields;
    // Walking every field instead of using Get would catch the header being added twice.
    for (const auto& [name, got] : sent.header.Fields()) {
      if (name == "Velquarin-Plaintext-Base64") fields.push_back(got);
    }
    EXPECT_EQ(fields, std::vector<std::string>{value}) << "sent once, in canonical form";
    EXPECT_EQ(sent.body, kGrant.DataPlaneRequest);
  }
}

// Each route answers 200 where the client accepts another code, so even create with a valid body
// is refused. UnsupportedStatus is expected to report the refused code.
TEST_F(SecretServiceTest, AnswersOutsideTheAcceptedOneAreRefused) {
  fake.Route("DELETE", "/v1alpha2/secrets/s1", Reply{200, "", "", {}});
  fake.Route("POST", "/v1alpha2/secrets/plaintext", Reply{200, "", "", {}});
  fake.Route("POST", "/v1alpha2/secrets", Reply{200, "application/json", kSecretJson, {}});
  EXPECT_EQ(testing::UnsupportedStatus(cp.Delete("s1")), 200);
  EXPECT_EQ(testing::UnsupportedStatus(dp.WriteSecretPlaintext(kGrant, "dmFsdWU=")), 200);
  EXPECT_EQ(testing::UnsupportedStatus(testing::Done(cp.Create({.Name = "db", .Description = ""}))), 200);
}

// Covers both a server rejection (400 with a message) and a transport failure, and neither message
// may contain the base64 value.
TEST_F(SecretServiceTest, ErrorsNeverCarryTheValue) {
  const std::string value = core::Base64Encode("hunter2-hunter2");
  fake.Route("POST", "/v1alpha2/secrets/plaintext", Reply{400, "application/json", R"({"message":"bad header"})", {}});
  const auto rejected = dp.WriteSecretPlaintext(kGrant, value);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(testing::ApiErrorCode(rejected), 400);

  // Built with NewClient against loopback port 1, so the call is expected to fail in the transport
  // rather than get a server answer.
  DataPlaneClient unreachable{*NewClient("acme", {WithServerOverride("http://127.0.0.1:1")})};
  const auto failed = unreachable.WriteSecretPlaintext(kGrant, value);
  ASSERT_FALSE(failed);
  for (const auto* status : {&rejected, &failed}) {
    EXPECT_EQ(status->error().message().find(value), std::string::npos) << status->error().message();
  }
}

TEST_F(SecretServiceTest, NullItemsInAListAreErrors) {
  // A null entry in items is an error, not an empty secret, and the message names the method and
  // path.
  fake.Route("GET", "/v1alpha2/secrets", Reply{200, "application/json", R"({"items":[null]})", {}});
  const auto page = cp.List(10, "");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message(), "empty item in response from server (GET /v1alpha2/secrets)");
}

// Decoding only id and name and then re-encoding writes every key: an empty description, plus zero
// times rendered as 0001-01-01T00:00:00Z. YAML quotes the empty description so it reads back as a
// string, and the YAML round trip gives the same JSON.
TEST(SecretRecordTest, EveryKeyIsWrittenEmptyOrNot) {
  auto secret = codec::DecodeJson<Secret>(R"({"id":"s1","name":"db"})");
  ASSERT_TRUE(secret) << secret.error().message();
  const std::string json = codec::EncodeJson(*secret).value();
  EXPECT_EQ(json, R"({"id":"s1","name":"db","description":"","create_time":"0001-01-01T00:00:00Z",)"
                  R"("update_time":"0001-01-01T00:00:00Z"})");
  const std::string yaml = codec::EncodeYaml(*secret).value();
  EXPECT_EQ(yaml,
            "id: s1\nname: db\ndescription: \"\"\ncreate_time: 0001-01-01T00:00:00Z\n"
            "update_time: 0001-01-01T00:00:00Z\n");
  auto back = codec::DecodeYaml<Secret>(yaml);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(codec::EncodeJson(*back).value(), json);
}

// Re-encoding yields exactly the input, which has no next-page token, so an absent token writes no
// key. Create times are parsed into core::Time.
TEST(SecretRecordTest, ListPageLeavesOnlyTheLastPageTokenOut) {
  auto page = codec::DecodeJson<ListSecretsResponse>(std::string(R"({"items":[)") + kSecretJson + "]}");
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->Items.size(), 1u);
  EXPECT_EQ(page->Items[0].CreateTime, core::Time::ParseRFC3339("2024-01-02T03:04:05Z").value());
  EXPECT_EQ(codec::EncodeJson(*page).value(), std::string(R"({"items":[)") + kSecretJson + "]}");
}

// Create needs a name. Update needs a name or a description, so an id alone counts as empty.
// Update with an empty id but a name passes, so Validate does not require Id.
TEST(SecretRequestTest, ValidateNamesWhatIsMissing) {
  const testing::ValidationCase cases[] = {
      {"create, no name", CreateSecretRequest{.Name = "", .Description = "d"}.Validate(), "name is required"},
      {"create, named", CreateSecretRequest{.Name = "n", .Description = ""}.Validate(), ""},
      {"update, id alone", UpdateSecretRequest{.Id = "s1", .Name = "", .Description = ""}.Validate(),
       "update request cannot be empty"},
      {"update, name", UpdateSecretRequest{.Id = "", .Name = "n", .Description = ""}.Validate(), ""},
      {"update, description", UpdateSecretRequest{.Id = "s1", .Name = "", .Description = "d"}.Validate(), ""},
  };
  testing::ExpectValidation(cases);
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::secret
