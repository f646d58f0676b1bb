/*
 * Tests the v1alpha2 command tree and the connection group's commands, wiring them to spies or to
 * an in-memory stateful platform. Harness puts one subcommand under a root with captured output
 * and error streams. CountingConfig stands in for reading the configuration and counts how often
 * it is asked, and Fixed always hands back one given client. Together they let a test see which
 * arguments reach an action and whether the configuration was read at all. The action tests call
 * ListConnections, GetConnection and ApplyPseudoConnection directly, counting the platform's
 * requests to see paging and where a failure stops further calls.
 */
#include "v1alpha2/commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/output.hpp"
#include "sdk/client.hpp"
#include "support/memory_fs.hpp"
#include "support/platform/loopback_clients.hpp"
#include "support/platform/stateful_platform.hpp"
#include "util/fs/os_fs.hpp"
#include "v1alpha2/connection/connection.hpp"
#include "v1alpha2/group_shape.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

using cli::Command;
using velquarin::testing::ControlPlaneOf;
using velquarin::testing::DataPlaneOf;
using velquarin::testing::Reply;
using velquarin::testing::StatefulPlatform;

// The seed is the number of connections the platform starts with; Seeded(5) later lists as
// conn-0001 to conn-0005.
velquarin::testing::PlatformOptions Seeded(int count) {
  velquarin::testing::PlatformOptions options;
  options.seed = count;
  return options;
}

// Enabled is true only for the feature flags placed in on.
struct FixedFeatures final : features::Features {
  std::set<std::string> on;
  [[nodiscard]] bool Enabled(const features::FeatureFlag& feature) const override { return on.contains(feature); }
};

// A configuration factory that reads nothing and counts its calls.
struct CountingConfig {
  int calls = 0;
  // The returned factory captures this, so the CountingConfig must outlive every command built
  // with it. Each call counts once and yields a fresh, empty Config.
  appconfig::ConfigFactory Factory() {
    return [this](util::fs::FileSystemPtr, const cli::FlagSet&,
                  const std::vector<appconfig::ConfigOption>&) -> core::Result<appconfig::ConfigPtr> {
      ++calls;
      return std::make_shared<appconfig::Config>();
    };
  }
};

// The factory ignores the configuration and the HTTP client it is given and always yields the same
// client. A spy can therefore compare pointers.
appconfig::ControlPlaneClientFactory Fixed(appconfig::ClientPtr client) {
  return
      [client](appconfig::Config&, appconfig::HttpClientPtr) -> core::Result<appconfig::ClientPtr> { return client; };
}

// A root over one subcommand, with captured writers.
struct Harness {
  Command root{"velquarin"};
  std::ostringstream out, err;

  // The subcommand is added under root, so the args passed to operator() must start with the
  // subcommand's name.
  explicit Harness(std::unique_ptr<Command> sub) {
    root.SetOut(out);
    root.SetErr(err);
    root.AddCommand(std::move(sub));
  }
  core::Status operator()(const std::vector<std::string>& args) { return root.Execute(args); }
};

std::vector<std::string> Names(const std::vector<std::unique_ptr<Command>>& commands) {
  std::vector<std::string> names;
  for (const auto& command : commands) names.push_back(command->Name());
  return names;
}

// These are the top-level groups, in this order and with no others.
TEST(Commands, TreeHoldsTheGroupsThatExist) {
  const auto commands = v1alpha2::Commands(util::fs::NewOsFs(), {});
  EXPECT_EQ(Names(commands),
            (std::vector<std::string>{"config", "connection", "login", "pipeline", "stream", "secret", "completion"}));
}

// The resource file flags of the whole tree follow the environment's features.
TEST(Commands, ResourceFileFlagsShownWithTheFeature) {
  struct Case {
    std::optional<std::string> features;
    bool shown;
  };
  // Only "resource-files" or "all" shows the flags. Unset features, an unrelated feature and
  // "resource-files:off" all keep them hidden.
  for (const Case& c : {Case{std::nullopt, false}, Case{"dp-metrics", false}, Case{"resource-files:off", false},
                        Case{"resource-files", true}, Case{"all", true}}) {
    const auto commands = v1alpha2::Commands(util::fs::NewOsFs(), {.Features = c.features});
    int seen = 0;
    std::function<void(const Command&)> visit = [&](const Command& command) {
      // login's --file names the auth file: another kind of flag.
      if (const cli::Flag* flag = command.Flags().Lookup("file"); flag != nullptr && flag->Value->Type() == "file") {
        ++seen;
        EXPECT_EQ(flag->Hidden, !c.shown) << c.features.value_or("(unset)") << ": " << command.CommandPath();
      }
      for (const auto& sub : command.Commands()) visit(*sub);
    };
    for (const auto& command : commands) visit(*command);
    // Every command of the four groups that creates a resource or acts on one by id.
    EXPECT_EQ(seen, 23) << c.features.value_or("(unset)");
  }
}

TEST(ConnectionGroup, HoldsItsSubcommandsInOrderWithTheirFlags) {
  const auto group = NewConnectionCommand(util::fs::NewOsFs(), {});
  EXPECT_EQ(group->Name(), "connection");
  EXPECT_EQ(group->Aliases, std::vector<std::string>{"conn"});
  EXPECT_EQ(group->Short, "Manage connections");
  EXPECT_FALSE(group->Runnable());

  // These flags, with their default values, are shared by create and update. Those two entries put
  // their own flags first and then append these.
  const std::vector<std::pair<std::string, std::string>> schemaAndCheck = {{"field", ""},
                                                                           {"field-computed", ""},
                                                                           {"field-metadata", ""},
                                                                           {"primary-key", ""},
                                                                           {"skip-connectivity-check", "false"},
                                                                           {"data-plane-base-url", ""}};
  auto withSchemaAndCheck = [&](std::vector<std::pair<std::string, std::string>> own) {
    own.insert(own.end(), schemaAndCheck.begin(), schemaAndCheck.end());
    return own;
  };
  // ExpectSubcommands compares the group's subcommands in this order, each with its use line,
  // aliases, short text and flags with their defaults.
  const std::vector<SubcommandShape> expected = {
      {"create",
       {"new"},
       "Create a new connection",
       true,
       true,
       withSchemaAndCheck(
           {{"name", ""}, {"description", ""}, {"connector", ""}, {"type", ""}, {"stream-id", ""}, {"prop", ""}})},
      {"get <id>", {}, "Get a connection", true, true, {}},
      {"update <id>",
       {},
       "Update an existing connection",
       true,
       true,
       withSchemaAndCheck({{"name", ""}, {"description", ""}, {"stream-id", ""}, {"prop", ""}, {"delete-prop", ""}})},
      {"delete <id>", {"rm"}, "Delete a connection", false, true, {}},
      {"list", {"ls"}, "List connections", true, false, {{"size", "50"}}},
      {"activate <id>",
       {},
       "Activate a connection",
       true,
       true,
       {{"force", "false"}, {"tasks", "0"}, {"task-size", ""}, {"start-position-type", "TAG"}, {"start-position", ""}}},
      {"deactivate <id>", {}, "Deactivate a connection", true, true, {{"force", "false"}}},
      // This build's version is a prerelease.
      {"scan",
       {},
       "Scan external resources",
       true,
       false,
       {{"connector", ""},
        {"prop", ""},
        {"opt", ""},
        {"type", ""},
        {"name", ""},
        {"description", ""},
        {"stream-prefix", ""},
        {"stream-name-template", ""},
        {"data-plane-base-url", ""}}},
      {"apply <connection>",
       {},
       "Apply the provided connection specification generated by the `scan` command",
       true,
       false,
       {{"data-plane-base-url", ""}, {"opt", ""}},
       true},
  };
  ExpectSubcommands(*group, expected);
}

struct ActivateCase {
  std::string name;
  std::vector<std::string> flags;
  bool force;
  std::optional<std::uint64_t> tasks;
  std::optional<std::string> taskSize;
  std::optional<StartPosition> start;
};

class ActivateFlags : public ::testing::TestWithParam<ActivateCase> {};

TEST_P(ActivateFlags, BecomeTheActionsArguments) {
  const ActivateCase& c = GetParam();
  CountingConfig config;
  auto client = *NewClient("acme");
  bool called = false;
  // The spy takes the place of the real action and checks what the flags turned into. It also
  // checks that the control plane is the very client that Fixed hands back.
  ActivateImpl spy = [&](std::ostream&, formats::OutputFormat&, const appconfig::ClientPtr& controlPlane,
                         const std::string& id, bool force, std::optional<std::uint64_t> tasks,
                         std::optional<std::string> taskSize, std::optional<StartPosition> start) {
    called = true;
    EXPECT_EQ(controlPlane, client);
    EXPECT_EQ(id, "conn-7");
    EXPECT_EQ(force, c.force);
    EXPECT_EQ(tasks, c.tasks);
    EXPECT_EQ(taskSize, c.taskSize);
    EXPECT_EQ(start, c.start);
    return core::Ok();
  };
  Harness run(NewActivateCommand(spy, {util::fs::NewOsFs(), config.Factory(), Fixed(client)}));
  std::vector<std::string> args = {"activate", "conn-7"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const auto done = run(args);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_TRUE(called);
  // The configuration is read exactly once per run.
  EXPECT_EQ(config.calls, 1);
}

// Zero tasks means no task count is sent. A start position type without a position sends no
// position at all, while a position without a type takes TAG, the flag's default.
INSTANTIATE_TEST_SUITE_P(
    Activate, ActivateFlags,
    ::testing::Values(
        ActivateCase{"NoFlagsSendNothing", {}, false, std::nullopt, std::nullopt, std::nullopt},
        ActivateCase{"ZeroTasksIsNone", {"--tasks", "0"}, false, std::nullopt, std::nullopt, std::nullopt},
        ActivateCase{
            "TasksSizeAndForce", {"--tasks", "3", "--task-size", "large", "--force"}, true, 3, "large", std::nullopt},
        ActivateCase{"TypeAloneSendsNoPosition",
                     {"--start-position-type", "LSN"},
                     false,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt},
        ActivateCase{"PositionDefaultsToTag",
                     {"--start-position", "latest"},
                     false,
                     std::nullopt,
                     std::nullopt,
                     StartPosition{.Type = "TAG", .Value = "latest"}},
        ActivateCase{"PositionWithType",
                     {"--start-position", "42", "--start-position-type", "LSN"},
                     false,
                     std::nullopt,
                     std::nullopt,
                     StartPosition{.Type = "LSN", .Value = "42"}}),
    [](const auto& info) { return info.param.name; });

// Each iteration builds a new command, so --force from one run cannot carry over to the next. seen
// stays empty if the spy is never called, which makes the final comparison fail.
TEST(DeactivateCommand, PassesIdAndForce) {
  CountingConfig config;
  for (const bool force : {false, true}) {
    std::optional<bool> seen;
    DeactivateImpl spy = [&](std::ostream&, formats::OutputFormat&, const appconfig::ClientPtr&, const std::string& id,
                             bool f) {
      EXPECT_EQ(id, "c1");
      seen = f;
      return core::Ok();
    };
    Harness run(NewDeactivateCommand(spy, {util::fs::NewOsFs(), config.Factory(), Fixed(*NewClient("acme"))}));
    std::vector<std::string> args = {"deactivate", "c1"};
    if (force) args.push_back("--force");
    ASSERT_TRUE(run(args));
    EXPECT_EQ(seen, force);
  }
}

// A bad argument ends the run before the configuration is read.
TEST(ConnectionCommands, ChecksComeBeforeTheConfiguration) {
  CountingConfig config;
  auto client = *NewClient("acme");
  // The data plane factory fails if it is ever reached, so the missing id must be caught before
  // any client is built.
  Harness get(NewGetCommand(GetConnection,
                            {util::fs::NewOsFs(), config.Factory(), Fixed(client),
                             [](appconfig::Config&, appconfig::HttpClientPtr, const appconfig::ClientPtr&)
                                 -> core::Result<appconfig::ClientPtr> { return core::Fail("unreachable"); }},
                            std::make_shared<FixedFeatures>()));
  // With no id the command fails with this message, and the configuration factory is never called.
  auto noId = get({"get"});
  ASSERT_FALSE(noId);
  EXPECT_EQ(noId.error().message(), "no resource id given");
  EXPECT_EQ(config.calls, 0);
}

// The page size is the platform's 64-bit integer: any value reaches the listing as given.
TEST(ListCommand, PassesThePageSizeOnUnchanged) {
  // 2147483648 is one past the int32 maximum and the second value is the int64 maximum, so neither
  // may be narrowed on its way to the listing.
  for (const std::int64_t size : {std::int64_t{2147483648}, std::int64_t{9223372036854775807}}) {
    CountingConfig config;
    std::optional<std::int64_t> seen;
    Harness list(NewListCommand(
        [&seen](std::ostream&, formats::OutputFormat&, const appconfig::ClientPtr&, std::int64_t pageSize) {
          seen = pageSize;
          return core::Ok();
        },
        {util::fs::NewOsFs(), config.Factory(), Fixed(*NewClient("acme"))}));
    const auto done = list({"list", "--size", std::to_string(size)});
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(seen, size);
  }
}

// With -f, the id comes from the file's id field and the name there is ignored. Only that
// connection, of the two seeded ones, is removed.
TEST(DeleteCommand, ConfirmsTheIdFromTheResourceFile) {
  StatefulPlatform platform(Seeded(2));
  auto fs = std::make_shared<velquarin::testing::MemoryFs>();
  fs->Write("c.yaml", "id: conn-0002\nname: ignored\n");
  CountingConfig config;
  Harness run(NewDeleteCommand(DeleteConnection, {fs, config.Factory(), Fixed(ControlPlaneOf(platform))}));
  const auto done = run({"delete", "-f", "c.yaml"});
  ASSERT_TRUE(done) << done.error().message() << run.err.str();
  EXPECT_EQ(run.out.str(), "Deleted connection conn-0002\n");
  EXPECT_FALSE(platform.Connections().Get("conn-0002"));
  EXPECT_TRUE(platform.Connections().Get("conn-0001"));
}

// Collects the ids it is given; fails at the given call.
struct CollectingFormat final : formats::OutputFormat {
  std::vector<std::string> ids;
  std::size_t failAt = 0;  // 1-based; 0: never
  // A record of another type fails before it is collected. The id is pushed before the failAt
  // check, so the id whose write fails is counted too.
  core::Status Format(std::ostream&, const formats::AnyRecord& record) override {
    const auto* c = record.As<service::v1alpha2::connection::Connection>();
    if (c == nullptr) return core::Fail("not a connection");
    ids.push_back(c->Id);
    if (ids.size() == failAt) return core::Fail("cannot write");
    return core::Ok();
  }
};

// Five connections at two per page take three requests. When formatting fails on the second
// record, both ids of the first page have been delivered and no later page is requested.
TEST(ListConnections, FollowsPagesAndStopsAtTheFirstFormatError) {
  StatefulPlatform platform(Seeded(5));
  std::ostringstream out;
  CollectingFormat all;
  ASSERT_TRUE(ListConnections(out, all, ControlPlaneOf(platform), 2));
  EXPECT_EQ(all.ids, (std::vector<std::string>{"conn-0001", "conn-0002", "conn-0003", "conn-0004", "conn-0005"}));
  EXPECT_EQ(platform.Requests().size(), 3u);

  // Clearing the requests makes the second count start from zero.
  platform.Server().ClearRequests();
  CollectingFormat failing;
  failing.failAt = 2;
  const auto done = ListConnections(out, failing, ControlPlaneOf(platform), 2);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "cannot write");
  EXPECT_EQ(failing.ids.size(), 2u);
  EXPECT_EQ(platform.Requests().size(), 1u);  // no page after the failure
}

TEST(GetConnection, MetricsFailureWarnsOnTheErrorWriter) {
  StatefulPlatform platform;
  const std::string id = platform.Connections().Insert(
      {{"name", "live"}, {"connector", "kafka"}, {"type", "source"}, {"actual_state", "RUNNING"}});
  // Only the next metrics token request fails, with status 503 and this message.
  platform.Faults().FailNext("POST", "/v1alpha2/connections/{id}/metrics/token",
                             velquarin::testing::ErrorReply(503, "metrics are resting", core::Time::Now()));
  FixedFeatures features;
  // The metrics feature must be on for the token request to be made at all.
  features.on = {features::DpMetrics};
  std::ostringstream out, err;
  connection::PlainConnectionGetFormat plain;
  const auto done = GetConnection(out, err, plain, ControlPlaneOf(platform), DataPlaneOf(platform), id, features);
  ASSERT_TRUE(done) << done.error().message();
  // The metrics failure only warns on the error writer. The call still succeeds, and the output
  // ends with a metrics row that shows a dash.
  EXPECT_EQ(err.str(), "WARN: error authorizing metrics request: 503: metrics are resting\n");
  EXPECT_TRUE(out.str().starts_with("live\n")) << out.str();
  EXPECT_TRUE(out.str().ends_with("  metrics                  -\n")) << out.str();
}

// A mapping for one stream, keyed by table-name, with a single field whose external type is INT
// and whose own type is INTEGER.
msc::NamedStreamMapping Mapping(const std::string& stream) {
  msc::NamedStreamMapping mapping;
  mapping.StreamName = stream;
  mapping.ExternalResourceSpecifier = {{"table-name", stream}};
  mapping.Fields = {{.Name = "id", .ExternalType = "INT", .VelqType = "INTEGER"}};
  return mapping;
}

// The document is read before the configuration; a progress line that cannot
// be written ends the run before the next request.
TEST(ApplyCommand, ReadsTheFileFirstAndStopsAtAFailedProgressLine) {
  StatefulPlatform platform;
  CountingConfig config;
  Harness run(NewApplyCommand(
      ApplyPseudoConnection,
      {std::make_shared<velquarin::testing::MemoryFs>(), config.Factory(), Fixed(ControlPlaneOf(platform)),
       [&platform](appconfig::Config&, appconfig::HttpClientPtr, const appconfig::ClientPtr&)
           -> core::Result<appconfig::ClientPtr> { return DataPlaneOf(platform); }}));
  // A file that cannot be read fails the run before the configuration factory is called.
  ASSERT_FALSE(run({"apply", "nowhere.yaml"}));
  EXPECT_EQ(config.calls, 0);

  msc::PseudoConnection document = msc::NewPseudoConnection();
  document.Spec.emplace();
  document.Spec->Name = "n";
  document.Spec->Connector = "mysql-cdc";
  document.Spec->Type = "source";
  document.Spec->StreamMappings = {Mapping("a"), Mapping("b")};
  std::ostringstream out;
  // A stream without a buffer is in a failed state, so every progress write to it fails.
  std::ostream err(nullptr);  // every write fails
  PlainConnectionGetFormat plain;
  const auto done = ApplyPseudoConnection(out, err, plain, ControlPlaneOf(platform), DataPlaneOf(platform), document,
                                          codec::Map<std::string>::Empty());
  ASSERT_FALSE(done);
  // The failure comes back as an OutputLost error, raised by the progress line that could not be
  // written.
  EXPECT_NE(done.error().As<cli::OutputLost>(), nullptr) << done.error().message();
  EXPECT_EQ(platform.Requests().size(), 2u);  // the listing and the first stream
  // No connection is created once a progress line has failed, and nothing is written to the
  // output.
  EXPECT_EQ(platform.Connections().Size(), 0u);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace velquarin::v1alpha2::connection
