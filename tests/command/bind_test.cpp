/*
 * Tests BindCommandRunner, which turns a command object and configuration options into a cli
 * action. The options run first, on a config that holds the flags given and the positional
 * arguments. Next comes AcceptConfig, if the object implements ConfigAware, and then Run. An error
 * at any step is returned and the later steps are skipped.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "command/command.hpp"

namespace velquarin::command {
namespace {

// Shared log of the steps in call order, and the config handed to AcceptConfig.
struct Calls {
  std::vector<std::string> order;
  appconfig::ConfigPtr seen;
};

// Logs both steps. AcceptConfig returns the status given at construction, so a test can make that
// step fail.
class AwareObject final : public Command, public ConfigAware {
 public:
  AwareObject(Calls& calls, core::Status accept) : calls_(calls), accept_(std::move(accept)) {}
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override {
    calls_.order.push_back("accept");
    calls_.seen = config;
    return accept_;
  }
  core::Status Run() override {
    calls_.order.push_back("run");
    return core::Ok();
  }

 private:
  Calls& calls_;
  core::Status accept_;
};

// Has no AcceptConfig, so its Run is called directly. It fails in order to show that the error is
// passed through.
class PlainObject final : public Command {
 public:
  explicit PlainObject(Calls& calls) : calls_(calls) {}
  core::Status Run() override {
    calls_.order.push_back("run");
    return core::Fail("run failed");
  }

 private:
  Calls& calls_;
};

// A list command with three flags, whose action is the bound runner. Only the flags given on the
// line should reach the config.
struct Bound {
  cli::Command command{"list"};
  std::ostringstream err;

  Bound(std::shared_ptr<Command> object, std::vector<appconfig::ConfigOption> options) {
    command.Flags().String("profile", "p", "default", "override active profile");
    command.Flags().Bool("force", "", false, "force it");
    command.Flags().Int("size", "", 50, "number of items to fetch at once");
    command.RunE = BindCommandRunner(std::move(object), std::move(options));
    command.SetErr(err);
  }
};

TEST(BindCommandRunner, RecordsFlagsGivenAndArgsThenAcceptsThenRuns) {
  Calls calls;
  std::size_t flagsSeenByOption = 0;
  appconfig::ConfigOption option = [&](appconfig::Config& config) {
    calls.order.push_back("option");
    flagsSeenByOption = config.Flags.size();
    return core::Ok();
  };
  Bound bound(std::make_shared<AwareObject>(calls, core::Ok()), {option});
  // -p default counts as given even though it equals the default, while size, left out, does not;
  // the words a and b are the arguments.
  ASSERT_TRUE(bound.command.Execute({"a", "-p", "default", "b", "--force"}));
  EXPECT_EQ(calls.order, (std::vector<std::string>{"option", "accept", "run"}));
  EXPECT_EQ(flagsSeenByOption, 2u);
  ASSERT_TRUE(calls.seen);
  // Values are kept as text, so the bool flag is recorded as "true".
  EXPECT_EQ(calls.seen->Flags, (std::map<std::string, std::string>{{"force", "true"}, {"profile", "default"}}));
  EXPECT_EQ(calls.seen->Args, (std::vector<std::string>{"a", "b"}));
}

// A failing option stops the run before AcceptConfig and Run, and its error is returned unchanged.
TEST(BindCommandRunner, ConfigurationErrorStopsBeforeTheObject) {
  const core::Error noFile = core::Error::Sentinel("unable to find a configuration file");
  Calls calls;
  Bound bound(std::make_shared<AwareObject>(calls, core::Ok()),
              {[&](appconfig::Config&) -> core::Status { return core::Fail(noFile); }});
  auto result = bound.command.Execute({});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(noFile));
  EXPECT_TRUE(calls.order.empty());
}

// With no options, AcceptConfig is the first step, and its error keeps Run from being called.
TEST(BindCommandRunner, AcceptConfigErrorStopsBeforeRun) {
  Calls calls;
  Bound bound(std::make_shared<AwareObject>(calls, core::Fail(ErrWrongNumberOfArgs)), {});
  auto result = bound.command.Execute({"x", "y"});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(ErrWrongNumberOfArgs));
  EXPECT_EQ(result.error().message(), "wrong number of args");
  EXPECT_EQ(calls.order, (std::vector<std::string>{"accept"}));
}

TEST(BindCommandRunner, ObjectWithoutAcceptConfigRunsStraightAway) {
  Calls calls;
  Bound bound(std::make_shared<PlainObject>(calls), {});
  auto result = bound.command.Execute({});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "run failed");
  EXPECT_EQ(calls.order, (std::vector<std::string>{"run"}));
}

}  // namespace
}  // namespace velquarin::command
