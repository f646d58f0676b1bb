#include "sdk/service/v1alpha2/account/account.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/codec/codec.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::account {
namespace {

using testing::Answer;
using testing::ServiceFixture;
using testing::UnsupportedStatus;

const std::string kInfo = R"({"subscription":{"plan_id":"p1","capabilities":["a","b"]},"deployment_type":"shared",)"
                          R"("data_plane_hostname":"dp.acme.example","extra":true})";

TEST(AccountService, GetsTheAccountInfo) {
  ServiceFixture f;
  f.fake.Route("GET", "/v1alpha2/accounts/my%20acme%2F..", Answer(200, "application/json", kInfo));
  auto info = Client{f.client}.GetAccountInfo("my acme/..");
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->DataPlaneHostname, "dp.acme.example");
  EXPECT_EQ(info->DeploymentType, "shared");
  EXPECT_EQ(info->Subscription.PlanId, "p1");
  EXPECT_EQ(info->Subscription.Capabilities, (std::vector<std::string>{"a", "b"}));
  ExpectSent(f.Only(), {"GET", "/v1alpha2/accounts/my%20acme%2F..", {}, "application/json", "", "", ""});
}

TEST(AccountService, RefusesOtherAnswers) {
  const auto get = [](const Client& client) { return testing::Done(client.GetAccountInfo("acme")); };
  const std::vector<testing::RefusedAnswer<Client>> cases = {
      {"content type with a charset", Answer(200, "application/json; charset=utf-8", kInfo), get, 200, 0, ""},
      {"null body", Answer(200, "application/json", "null"), get, 0, 0,
       "empty response from server (GET /v1alpha2/accounts/{id})"},
      {"forbidden without a message", Answer(403, "", "denied"), get, 0, 403, "403: Forbidden"},
  };
  testing::ExpectRefused(cases, [](const ServiceFixture& f) { return Client{f.client}; });
}

TEST(AccountRecords, KeysAreNeverLeftOut) {
  EXPECT_EQ(*codec::EncodeJson(AccountInfo{}),
            R"({"subscription":{"plan_id":"","capabilities":null},"deployment_type":"","data_plane_hostname":""})");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::account
