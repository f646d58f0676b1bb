#include "sdk/service/v1alpha2/account/account.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/codec/codec.hpp"
#include "sdk/service/v1alpha2/service_fixture.hpp"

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
  const struct {
    testing::Reply reply;
    int unsupported;
    std::string message;
  } cases[] = {
      {Answer(200, "application/json; charset=utf-8", kInfo), 200, ""},
      {Answer(200, "application/json", "null"), 0, "empty response from server (GET /v1alpha2/accounts/{id})"},
      {Answer(403, "", "denied"), 0, "403: Forbidden"},
  };
  for (const auto& c : cases) {
    ServiceFixture f;
    f.fake.Fallback([&](const testing::RecordedRequest&) { return c.reply; });
    auto info = Client{f.client}.GetAccountInfo("acme");
    ASSERT_FALSE(info);
    EXPECT_EQ(UnsupportedStatus(core::Fail(info.error())), c.unsupported) << info.error().message();
    if (!c.message.empty()) {
      EXPECT_EQ(info.error().message(), c.message);
    }
  }
}

TEST(AccountRecords, KeysAreNeverLeftOut) {
  EXPECT_EQ(*codec::EncodeJson(AccountInfo{}),
            R"({"subscription":{"plan_id":"","capabilities":null},"deployment_type":"","data_plane_hostname":""})");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::account
