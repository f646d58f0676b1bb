#include "v1alpha2/skeleton.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appconfig/flags.hpp"
#include "sdk/client.hpp"
#include "support/memory_fs.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::v1alpha2 {
namespace {

using cli::Command;

appconfig::ClientPtr NewTestClient(const std::string& account) { return *NewClient(account); }

// Records which steps ran; the step named in failAt fails with "<step> failed".
struct Steps {
  std::string failAt;
  std::vector<std::string> ran;

  core::Status Step(const std::string& name) {
    ran.push_back(name);
    if (name == failAt) return core::Failf("{} failed", name);
    return core::Ok();
  }

  // The factories of a run; with dataPlane, also the data plane's.
  Factories Make(bool dataPlane) {
    appconfig::ConfigFactory config =
        [this](util::fs::FileSystemPtr, const cli::FlagSet&,
               const std::vector<appconfig::ConfigOption>&) -> core::Result<appconfig::ConfigPtr> {
      if (auto ok = Step("config"); !ok) return core::Fail(ok.error());
      return std::make_shared<appconfig::Config>();
    };
    appconfig::ControlPlaneClientFactory controlPlane =
        [this](appconfig::Config&, appconfig::HttpClientPtr http) -> core::Result<appconfig::ClientPtr> {
      EXPECT_EQ(http, nullptr);
      if (auto ok = Step("control plane"); !ok) return core::Fail(ok.error());
      return NewTestClient("cp");
    };
    if (!dataPlane) return {util::fs::NewOsFs(), config, controlPlane};
    return {util::fs::NewOsFs(), config, controlPlane,
            [this](appconfig::Config&, appconfig::HttpClientPtr http,
                   const appconfig::ClientPtr& controlPlaneClient) -> core::Result<appconfig::ClientPtr> {
              EXPECT_EQ(http, nullptr);
              EXPECT_EQ(controlPlaneClient->account, "cp");
              if (auto ok = Step("data plane"); !ok) return core::Fail(ok.error());
              return NewTestClient("dp");
            }};
  }

  CheckFunc Check() {
    return [this](const Command&, const std::vector<std::string>& args) {
      EXPECT_EQ(args, std::vector<std::string>{"x"});
      return Step("check");
    };
  }
};

struct OrderCase {
  std::string name;
  bool dataPlane;
  std::string failAt;
  std::vector<std::string> ran;
};

class RunOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RunOrder, StopsAtTheFirstFailure) {
  const OrderCase& c = GetParam();
  Steps steps{.failAt = c.failAt, .ran = {}};
  Command root("velquarin");
  std::ostringstream out, err;
  root.SetOut(out);
  root.SetErr(err);
  auto sub = NewSubcommand("thing <id>", "A thing");
  const Clients clients = c.dataPlane ? Clients::BothPlanes : Clients::ControlPlane;
  sub->RunE = NewRunFunc(steps.Make(c.dataPlane), clients, steps.Check(), [&](Command& command, const RunContext& run) {
    EXPECT_EQ(&command.OutOrStdout(), &out);
    EXPECT_NE(run.Config, nullptr);
    EXPECT_EQ(run.ControlPlane->account, "cp");
    if (c.dataPlane) {
      EXPECT_EQ(run.DataPlane->account, "dp");
    } else {
      EXPECT_EQ(run.DataPlane, nullptr);
    }
    return steps.Step("action");
  });
  root.AddCommand(std::move(sub));

  const auto done = root.Execute({"thing", "x"});
  EXPECT_EQ(steps.ran, c.ran);
  if (c.failAt.empty()) {
    EXPECT_TRUE(done) << done.error().message();
  } else {
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.failAt + " failed");  // unchanged, no context added
  }
}

INSTANTIATE_TEST_SUITE_P(
    Skeleton, RunOrder,
    ::testing::Values(
        OrderCase{"AllStepsWithDataPlane", true, "", {"check", "config", "control plane", "data plane", "action"}},
        OrderCase{"ControlPlaneOnly", false, "", {"check", "config", "control plane", "action"}},
        OrderCase{"CheckFailsFirst", true, "check", {"check"}},
        OrderCase{"ConfigFails", true, "config", {"check", "config"}},
        OrderCase{"ControlPlaneFails", true, "control plane", {"check", "config", "control plane"}},
        OrderCase{"DataPlaneFails", true, "data plane", {"check", "config", "control plane", "data plane"}},
        OrderCase{"ActionFails", false, "action", {"check", "config", "control plane", "action"}}),
    [](const auto& info) { return info.param.name; });

// With the standard factory, --data-plane-base-url reaches the session
// profile of a command that has the flag; without it the profile's own stays.
TEST(Skeleton, DataPlaneBaseUrlReachesTheProfileOnlyWhereTheCommandHasTheFlag) {
  auto fs = std::make_shared<testing::MemoryFs>();
  fs->Write("config",
            "version: 1.0.0\nactive-profile: dev\nprofiles:\n    dev:\n        account: acme\n"
            "        data-plane-base-url: http://from-file\n");
  for (const bool withFlag : {true, false}) {
    std::string seenDataPlaneUrl, seenAccount;
    Command root("velquarin");
    std::ostringstream out, err;
    root.SetOut(out);
    root.SetErr(err);
    auto sub = NewSubcommand("thing", "A thing");
    AddOverrideFlags(*sub);
    if (withFlag) appconfig::AddDataPlaneBaseUrlFlag(*sub);
    const Factories factories(
        fs, appconfig::StandardConfigFactory({.Home = "/home/ada"}),
        [&](appconfig::Config& config, appconfig::HttpClientPtr) -> core::Result<appconfig::ClientPtr> {
          auto profile = config.GetSessionProfile();
          if (!profile) return core::Fail(profile.error());
          seenDataPlaneUrl = (*profile)->DataPlaneBaseUrl;
          seenAccount = (*profile)->Account;
          return NewTestClient("cp");
        });
    sub->RunE = NewRunFunc(factories, Clients::ControlPlane, [](Command&, const RunContext&) { return core::Ok(); });
    root.AddCommand(std::move(sub));
    std::vector<std::string> args = {"thing", "--account", "other"};
    if (withFlag) args.insert(args.end(), {"--data-plane-base-url", "http://from-flag"});
    const auto done = root.Execute(args);
    ASSERT_TRUE(done) << done.error().message() << err.str();
    EXPECT_EQ(seenAccount, "other");
    EXPECT_EQ(seenDataPlaneUrl, withFlag ? "http://from-flag" : "http://from-file") << withFlag;
  }
}

// A command that needs the data plane, built from factories without one,
// ends its run with an error after the control-plane client, before its action.
TEST(Skeleton, DataPlaneWithoutItsFactoryFailsBeforeTheAction) {
  Steps steps;
  Command root("velquarin");
  std::ostringstream out, err;
  root.SetOut(out);
  root.SetErr(err);
  auto sub = NewSubcommand("thing <id>", "A thing");
  sub->RunE = NewRunFunc(steps.Make(false), Clients::BothPlanes, steps.Check(),
                         [&](Command&, const RunContext&) { return steps.Step("action"); });
  root.AddCommand(std::move(sub));
  const auto done = root.Execute({"thing", "x"});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "no data-plane client factory for velquarin thing");
  EXPECT_EQ(steps.ran, (std::vector<std::string>{"check", "config", "control plane"}));
}

TEST(Skeleton, MakesSubcommandsAndAddsTheSharedFlags) {
  auto command = NewSubcommand("get <id>", "Get a thing", {"g"});
  EXPECT_EQ(command->Name(), "get");
  EXPECT_EQ(command->Short, "Get a thing");
  EXPECT_EQ(command->Aliases, std::vector<std::string>{"g"});
  ASSERT_TRUE(command->ValidArgsFunction);
  const auto completions = command->ValidArgsFunction(*command, {}, "");
  EXPECT_TRUE(completions.Candidates.empty());
  EXPECT_TRUE(cli::HasDirective(completions.Directive, cli::ShellCompDirective::NoFileComp));

  AddOverrideFlags(*command);
  for (const char* name : {"conf-file", "account", "base-url", "profile"}) {
    EXPECT_NE(command->Flags().Lookup(name), nullptr) << name;
  }
  EXPECT_NE(command->Flags().ShorthandLookup("p"), nullptr);

  struct Plain final : formats::OutputFormat {
    core::Status Format(std::ostream& w, const formats::AnyRecord&) override {
      w << "plain";
      return core::Ok();
    }
  };
  formats::OutputFormatPtr current;
  auto plain = std::make_shared<Plain>();
  AddOutputFlag(*command, current, plain);
  EXPECT_EQ(current, plain);
  cli::Flag* output = command->Flags().ShorthandLookup("o");
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Name, "output");
  EXPECT_EQ(output->Usage, "output format (one of json|plain|yaml)");
  ASSERT_TRUE(output->Value->Set("json"));
  EXPECT_NE(current, plain);
  ASSERT_TRUE(output->Value->Set("plain"));
  EXPECT_EQ(current, plain);
}

}  // namespace
}  // namespace velquarin::v1alpha2
