// The older API's pipeline commands of the built program against the
// stateful fake platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "legacy_machine.hpp"

namespace velquarin::e2e {
namespace {

using testing::LegacyService;
using testing::Reply;

// Kind under which the fake stores the older API's pipelines. Insert and Legacy().Get both take
// it.
constexpr LegacyService::Kind kPipeline = LegacyService::Kind::kPipeline;

// One stored pipeline shared by the show tests. Its sql holds a line break, and it has no
// description, so the plain view prints an empty description row.
const Json kStored = {
    {"id", "p-1"},
    {"version", 3},
    {"is_latest", true},
    {"name", "clicks"},
    {"sql", "SELECT *\nFROM clicks"},
    {"target_state", "RUNNING"},
    {"actual_state", "FINISHED"},
    {"create_time", "2024-03-01T09:00:00Z"},
};

// Create checks --name before it counts positional arguments, so an empty name with no SQL reports
// the name and not the argument count.
TEST(LegacyPipelineE2E, CreateChecksInOrderAndReadsStandardInput) {
  LegacyMachine m;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string out;   // the created line or the error line
    std::string body;  // the create request, "" when none may be sent
  };
  // The fake numbers ids in creation order. The four failing cases send no POST, so the three
  // successes get lpipe-0001 to lpipe-0003. An argument of - reads the SQL from standard input as
  // is, and an empty input gives an empty sql. Description is left out of the body when it is not
  // given.
  const Case cases[] = {
      {"no name", {"SELECT 1"}, "", "Error: --name is required\n", ""},
      {"an empty name before a missing argument", {"--name", ""}, "", "Error: --name is required\n", ""},
      {"no argument", {"--name", "p"}, "", "Error: wrong number of args\n", ""},
      {"two arguments", {"--name", "p", "SELECT", "1"}, "", "Error: wrong number of args\n", ""},
      {"an argument",
       {"--name", "p", "--description", "d", "SELECT 1"},
       "",
       "Created pipeline p (lpipe-0001)\n",
       R"({"name":"p","description":"d","sql":"SELECT 1"})"},
      {"an empty standard input",
       {"--name", "p", "-"},
       "",
       "Created pipeline p (lpipe-0002)\n",
       R"({"name":"p","sql":""})"},
      {"several lines of standard input",
       {"--name", "p", "-"},
       "SELECT *\n  FROM t\n",
       "Created pipeline p (lpipe-0003)\n",
       R"({"name":"p","sql":"SELECT *\n  FROM t\n"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared for each case, so Bodies sees only this run's POSTs.
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"pipeline", "create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.RunWithInput(args, c.input);
    EXPECT_EQ(outcome.out, c.out);
    // An empty expected body marks a case that must fail with status 1, and any other case must
    // exit 0. Standard error is streamed only to explain a mismatch.
    EXPECT_EQ(outcome.status, c.body.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(m.Bodies("POST"), c.body.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body});
  }
}

TEST(LegacyPipelineE2E, GetShowsTheDefinitionOfTheVersionAsked) {
  LegacyMachine m;
  m.Insert(kPipeline, kStored);
  // show sends the same GET as get. The plain view puts the name on its own line, then one padded
  // label per field, a blank line, and the SQL. The SQL is indented by two spaces only on its
  // first line, because the stored line break is printed as it stands.
  const Outcome plain = m.Run({"pipeline", "show", "p-1"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.out,
            "clicks\n"
            "  id                       p-1\n"
            "  version                  3\n"
            "  is latest                true\n"
            "  target state             RUNNING\n"
            "  actual state             FINISHED\n"
            "  description              \n"
            "  create time              2024-03-01T09:00:00Z\n"
            "\n"
            "  SELECT *\nFROM clicks\n");
  // --version belongs to get, not to the program's version flag.
  const Outcome active = m.Run({"pipeline", "get", "p-1", "--version", "active", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(active));
  // The YAML view lists the fields in kStored's order and writes the two-line sql as a block
  // scalar indented by four spaces.
  EXPECT_EQ(active.out,
            "id: p-1\nversion: 3\nis_latest: true\nname: clicks\nsql: |-\n    SELECT *\n    FROM clicks\n"
            "target_state: RUNNING\nactual_state: FINISHED\ncreate_time: 2024-03-01T09:00:00Z\n");
  // Only the second run carries a version query; the plain show sent none.
  EXPECT_EQ(Lines(m.Requests()),
            (std::vector<std::string>{"GET /v1alpha1/pipelines/p-1", "GET /v1alpha1/pipelines/p-1?version=active"}));

  // The argument is checked before the configuration is used: no auth file is read.
  std::filesystem::remove(m.scratch.home + "/.velquarin/auth");
  // With the auth file gone, the output is still the argument error, which shows the argument
  // count is checked before the configuration is loaded.
  const Outcome noArg = m.Run({"pipeline", "get"});
  EXPECT_EQ(noArg.out, "Error: wrong number of args\n");
}

// update takes one id and at most one SQL argument, which is either given directly or read from
// standard input through -.
TEST(LegacyPipelineE2E, UpdateTakesAnIdAndAtMostTheSql) {
  LegacyMachine m;
  m.Insert(kPipeline, kStored);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string body;  // "" when nothing may be sent
  };
  // An empty standard input counts as no SQL, so it reports nothing to update. The profile flag
  // alone is enough to send a PATCH whose body holds only the id. Unquoted SQL splits into several
  // arguments and fails the argument count.
  const Case cases[] = {
      {"no argument", {}, "", "Error: wrong number of args\n", ""},
      {"only the id", {"p-1"}, "", "Error: nothing to update\n", ""},
      {"an empty standard input and no flag", {"p-1", "-"}, "", "Error: nothing to update\n", ""},
      {"unquoted SQL", {"p-1", "SELECT", "*", "FROM", "t"}, "", "Error: wrong number of args\n", ""},
      {"only the profile flag", {"p-1", "-p", "e2e"}, "", "Updated pipeline \"p-1\"\n", R"({"id":"p-1"})"},
      {"SQL from standard input",
       {"p-1", "-", "--name", "n2"},
       "SELECT 2\n",
       "Updated pipeline \"p-1\"\n",
       R"({"id":"p-1","name":"n2","sql":"SELECT 2\n"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"pipeline", "update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.RunWithInput(args, c.input);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.status, c.body.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(m.Bodies("PATCH"), c.body.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body});
  }
}

// run and stop reach the activate and deactivate endpoints. --force=false is still sent as
// force=false, a bare --force becomes force=true, and version is added only when it is given.
TEST(LegacyPipelineE2E, ActivateAndDeactivateSendNoBody) {
  LegacyMachine m;
  m.Insert(kPipeline, kStored);
  struct Case {
    std::vector<std::string> args;
    std::string request;
    std::string out;
  };
  const Case cases[] = {
      {{"pipeline", "run", "p-1", "--force=false"},
       "POST /v1alpha1/pipelines/p-1/activate?force=false",
       "id         version    target state\np-1        3          RUNNING   \n"},
      {{"pipeline", "stop", "p-1", "--force", "--version", "3"},
       "POST /v1alpha1/pipelines/p-1/deactivate?force=true&version=3",
       "id         version    target state\np-1        3          STOPPED   \n"},
  };
  for (const auto& c : cases) {
    m.platform.Server().ClearRequests();
    const Outcome outcome = m.Run(c.args);
    ASSERT_TRUE(Succeeded(outcome));
    EXPECT_EQ(outcome.out, c.out);
    const auto requests = m.Requests();
    ASSERT_EQ(Lines(requests), std::vector<std::string>{c.request});
    // The action is carried wholly by path and query: the body is empty and there is no
    // Content-Type header.
    EXPECT_EQ(requests[0].body, "");
    EXPECT_FALSE(requests[0].header.Has("Content-Type"));
  }
  // Without an id nothing is read: not even the auth file.
  std::filesystem::remove(m.scratch.home + "/.velquarin/auth");
  EXPECT_EQ(m.Run({"pipeline", "activate"}).out, "Error: wrong number of args\n");
}

TEST(LegacyPipelineE2E, DeleteConfirmsOrReportsWithoutTheParsersErrorLine) {
  LegacyMachine m;
  m.Insert(kPipeline, kStored);
  // The usage on standard error names delete even when rm was typed, while standard output holds
  // only the error line.
  const Outcome twoIds = m.Run({"pipeline", "rm", "p-1", "p-2"});
  EXPECT_EQ(twoIds.status, 1);
  EXPECT_EQ(twoIds.out, "Error: wrong number of args\n");
  EXPECT_TRUE(twoIds.err.starts_with("Usage:\n  velquarin pipeline delete <id> [flags]\n")) << twoIds.err;
  const Outcome deleted = m.Run({"pipeline", "delete", "p-1"});
  EXPECT_TRUE(Succeeded(deleted));
  EXPECT_EQ(deleted.out, "Deleted pipeline p-1\n");
  EXPECT_FALSE(m.platform.Legacy().Get(kPipeline, "p-1"));
}

TEST(LegacyPipelineE2E, ListWritesOneHeaderAndStopsAtAFailedWrite) {
  LegacyMachine m;
  // An empty listing prints nothing, not even the header.
  EXPECT_EQ(m.Run({"pipeline", "list"}).out, "");
  // 25 records read 10 at a time take three requests (10, 10 and 5). They are written under a
  // single header, which makes 26 lines.
  for (int i = 1; i <= 25; ++i) {
    m.Insert(kPipeline, {{"id", testing::Numbered("p-", static_cast<std::uint64_t>(i))},
                         {"name", "n"},
                         {"create_time", "2024-03-01T09:00:00Z"}});
  }
  m.platform.Server().ClearRequests();
  const Outcome outcome = m.Run({"pipeline", "ls", "--size", "10"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(m.Requests().size(), 3u);
  EXPECT_TRUE(
      outcome.out.starts_with("id         name                     create time                  \n"
                              "p-0001     n                        2024-03-01T09:00:00Z         \n"))
      << outcome.out.substr(0, 200);
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1 + 25);

  // The listing ends at the first failed write instead of going on.
  m.platform.Server().ClearRequests();
  // Standard output goes to a full device, so the first write fails. The run ends with status 1
  // and the write error, and no further page is fetched, so only one request is recorded.
  const Outcome full = m.RunTo({"pipeline", "list", "--size", "10", "-o", "json"}, Devices().full);
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(full.err.starts_with("Error: write /dev/stdout: no space left on device\n")) << full.err;
  EXPECT_EQ(m.Requests().size(), 1u);
}

}  // namespace
}  // namespace velquarin::e2e
