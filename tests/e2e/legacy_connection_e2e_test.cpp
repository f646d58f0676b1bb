// The older API's command tree and connection commands of the built program
// against the stateful fake platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "legacy_machine.hpp"
#include "support/certificates.hpp"

namespace velquarin::e2e {
namespace {

using testing::Json;
using testing::LegacyService;
using testing::Reply;

// Shorthand for the stored-resource kind that every Insert call and the final Get in this file use
// for connections.
constexpr LegacyService::Kind kConnection = LegacyService::Kind::kConnection;

// A Kafka connection placed straight into the platform's store. One property name is 30 characters
// long, wider than the 25-character key column of the detail view, so it is printed followed by a
// single space. The create time keeps its +01:00 offset unchanged in both the table and the JSON
// output.
const Json kStored = {
    {"id", "lc-1"},
    {"name", "orders"},
    {"type", "kafka"},
    {"properties",
     {{"bootstrap.servers", "kafka:9092"},
      {"a.property.name.longer.than.24", "pushed"},
      {"security.protocol", "TLS"},
      {"tls.broker.certificate", "stored-pem"}}},
    {"create_time", "2024-03-01T09:00:00+01:00"},
};

TEST(LegacyTreeE2E, OffersTheOlderGroupsOnly) {
  LegacyMachine m;
  const Outcome outcome = m.Run({"--help"});
  ASSERT_TRUE(Succeeded(outcome));
  // The command names are read from the help text after this heading: every following line
  // indented by two spaces gives its first word, and reading stops at the first line without that
  // indent.
  const auto listed = outcome.out.find("Available Commands:\n");
  ASSERT_NE(listed, std::string::npos) << outcome.out;
  std::vector<std::string> names;
  std::istringstream lines(outcome.out.substr(listed));
  std::string line;
  // This first read only discards the "Available Commands:" heading itself.
  std::getline(lines, line);
  while (std::getline(lines, line) && line.starts_with("  ")) names.push_back(line.substr(2, line.find(' ', 2) - 2));
  // No secret group and no completion command here.
  EXPECT_EQ(names, (std::vector<std::string>{"config", "connection", "login", "pipeline", "stream"})) << outcome.out;
  // The abbreviation "conn" reaches the connection group. Run without a subcommand, it succeeds
  // and prints the five subcommands with their short descriptions.
  const Outcome group = m.Run({"conn"});
  EXPECT_TRUE(Succeeded(group));
  EXPECT_NE(group.out.find("  create      Create a new connection\n  delete      Delete a connection\n"
                           "  get         Get a connection\n  list        List connections\n"
                           "  update      Update an existing connection\n"),
            std::string::npos)
      << group.out;
}

TEST(LegacyConnectionE2E, RequiredFlagsAreCheckedBeforeAnyConfiguration) {
  LegacyMachine m;
  // Without the configuration file, any run that got past flag parsing would fail on something
  // else, so the exact required-flag messages below show that parsing comes first.
  std::filesystem::remove(m.scratch.home + "/.velquarin/config");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // "new" reaches the create command, as its usage line shows. Only flags that are absent are
  // named, so the second case reports "prop" alone.
  for (const Case& c :
       {Case{{"connection", "create"}, R"(required flag(s) "name", "prop", "type" not set)"},
        Case{{"connection", "new", "--name", "k", "--type", "kafka"}, R"(required flag(s) "prop" not set)"}}) {
    const Outcome outcome = m.Run(c.args);
    EXPECT_EQ(outcome.status, 1);
    // The error appears twice: alone on stdout, and on stderr followed by the usage text.
    EXPECT_EQ(outcome.out, "Error: " + c.error + "\n");
    EXPECT_TRUE(outcome.err.starts_with("Error: " + c.error + "\nUsage:\n  velquarin connection create [flags]\n"))
        << outcome.err;
  }
  // Past the parser, the configuration is needed first.
  const Outcome noProfile = m.Run({"connection", "get"});
  EXPECT_EQ(noProfile.status, 1);
  // Zero ids would be a wrong argument count, yet that is not the error this run reports.
  EXPECT_NE(noProfile.out, "Error: wrong number of args\n");
  // None of these failures sends anything to the platform.
  EXPECT_TRUE(m.Requests().empty());
}

TEST(LegacyConnectionE2E, CreateChecksItsValuesAfterBuildingTheClient) {
  LegacyMachine m;
  // Every row passes the parser but fails the command's own checks: an empty name or type, a
  // protocol outside PLAINTEXT and TLS, TLS without a certificate, an @ path that cannot be
  // opened, and a value that is not a PEM certificate.
  ExpectRefused(m, {"connection", "create"},
                {
                    {"", {"--name", "", "--type", "kafka", "--prop", "a=1"}, "--name is required"},
                    {"", {"--name", "k", "--type", "", "--prop", "a=1"}, "--type is required"},
                    {"",
                     {"--name", "k", "--type", "kafka", "--prop", "security.protocol=ssl"},
                     "invalid protocol: expected one of (PLAINTEXT,TLS)"},
                    {"",
                     {"--name", "k", "--type", "kafka", "--prop", "security.protocol=tls"},
                     "property tls.broker.certificate is required when using TLS"},
                    {"",
                     {"--name", "k", "--type", "kafka", "--prop", "tls.broker.certificate=@missing.pem"},
                     "could not read file missing.pem: open missing.pem: no such file or directory"},
                    {"",
                     {"--name", "k", "--type", "kafka", "--prop", "tls.broker.certificate=not a certificate"},
                     "invalid certificate: expected X.509 cert in PEM format"},
                });
  // The refusals happen before any request, even though a configuration exists here.
  EXPECT_TRUE(m.Requests().empty());
}

TEST(LegacyConnectionE2E, CreateSendsWhatTheHandlerMakesOfTheProperties) {
  LegacyMachine m;
  const std::string pem = testing::SelfSignedCertificate().pem;
  // The certificate is written into the working directory, so "@broker.pem" below resolves against
  // it.
  testing::ScratchDir::Write(m.scratch.work + "/broker.pem", pem, 0600);
  struct Case {
    std::string type;
    std::vector<std::string> props;
    Json sent;
  };
  // A mysql connection keeps its properties as given, even an "ssl" protocol. "Kafka" with a
  // capital letter gets no Kafka handling, so "tls" passes without a certificate. Lowercase
  // "kafka" upper-cases the protocol, replaces the @ reference with the file's PEM text, and keeps
  // "x,y" as one value. An empty protocol is sent empty.
  const Case cases[] = {
      {"mysql", {"a=1", "security.protocol=ssl"}, {{"a", "1"}, {"security.protocol", "ssl"}}},
      {"Kafka", {"security.protocol=tls"}, {{"security.protocol", "tls"}}},
      {"kafka",
       {"security.protocol=tls", "tls.broker.certificate=@broker.pem", "b=x,y"},
       {{"b", "x,y"}, {"security.protocol", "TLS"}, {"tls.broker.certificate", pem}}},
      {"kafka", {"security.protocol=", "a=1"}, {{"a", "1"}, {"security.protocol", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"connection", "create", "--name", "k", "--type", c.type};
    // Each property becomes its own --prop flag.
    for (const auto& prop : c.props) args.insert(args.end(), {"--prop", prop});
    const Outcome outcome = m.Run(args);
    ASSERT_TRUE(Succeeded(outcome));
    const auto requests = m.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method + " " + requests[0].path, "POST /v1alpha1/connections");
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body, (Json{{"name", "k"}, {"type", c.type}, {"properties", c.sent}}));
    // Created ids count up across the cases, so the case's 1-based position gives the suffix: the
    // third case expects lconn-0003.
    EXPECT_EQ(outcome.out, "Created connection k (lconn-000" + std::to_string(&c - cases + 1) + ")\n");
  }
}

TEST(LegacyConnectionE2E, GetPrintsTheDetailView) {
  LegacyMachine m;
  m.Insert(kConnection, kStored);
  const Outcome outcome = m.Run({"connection", "get", "lc-1"});
  ASSERT_TRUE(Succeeded(outcome));
  // A missing description prints as empty and a missing update time as the zero time. Properties
  // appear in name order, and keys narrower than the column are padded to it.
  EXPECT_EQ(outcome.out,
            "orders\n"
            "  id                       lc-1\n"
            "  description              \n"
            "  type                     kafka\n"
            "  properties\n"
            "    a.property.name.longer.than.24 pushed\n"
            "    bootstrap.servers        kafka:9092\n"
            "    security.protocol        TLS\n"
            "    tls.broker.certificate   stored-pem\n"
            "  create time              2024-03-01T09:00:00+01:00\n"
            "  update time              0001-01-01T00:00:00Z\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"GET /v1alpha1/connections/lc-1"});

  const Outcome json = m.Run({"connection", "get", "lc-1", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  // The JSON form uses four-space indentation and includes update_time at its zero value, but has
  // no description key.
  EXPECT_EQ(json.out,
            "{\n"
            "    \"id\": \"lc-1\",\n"
            "    \"name\": \"orders\",\n"
            "    \"type\": \"kafka\",\n"
            "    \"properties\": {\n"
            "        \"a.property.name.longer.than.24\": \"pushed\",\n"
            "        \"bootstrap.servers\": \"kafka:9092\",\n"
            "        \"security.protocol\": \"TLS\",\n"
            "        \"tls.broker.certificate\": \"stored-pem\"\n"
            "    },\n"
            "    \"create_time\": \"2024-03-01T09:00:00+01:00\",\n"
            "    \"update_time\": \"0001-01-01T00:00:00Z\"\n"
            "}\n");
}

TEST(LegacyConnectionE2E, UpdateSendsOnlyWhatChanges) {
  LegacyMachine m;
  m.Insert(kConnection, kStored);
  // A non-Kafka connection with a single property b, used by the cases that must avoid the Kafka
  // rules.
  m.Insert(kConnection, {{"id", "plain-1"}, {"name", "p"}, {"type", "mysql"}, {"properties", {{"b", "2"}}}});
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string body;  // "" when nothing may be sent
    std::string out;
  };
  // The cases share stored state and run in order. plain-1 gains a and loses b on the way, and
  // lc-1 is changed only by the sixth case, since the fifth is refused. "-o" alone still sends a
  // PATCH holding just the id. Setting a property wins over deleting it. A deleted property is
  // sent as null, except a Kafka protocol, which is sent as an empty string.
  const Case cases[] = {
      {"no flag at all", {"plain-1"}, "", "Error: nothing to update\n"},
      {"only the output flag",
       {"plain-1", "-o", "yaml"},
       R"({"id":"plain-1"})",
       "id: plain-1\nname: p\ntype: mysql\nproperties:\n    b: \"2\"\n"},
      {"deleting and setting the same property sets it",
       {"plain-1", "--delete-prop", "a", "--prop", "a=1"},
       R"({"id":"plain-1","properties":{"a":"1"}})",
       "Updated connection \"plain-1\"\n"},
      {"deleting a property sends null",
       {"plain-1", "--delete-prop", "b", "--name", "q"},
       R"({"id":"plain-1","name":"q","properties":{"b":null}})",
       "Updated connection \"plain-1\"\n"},
      {"kafka: removing the certificate under TLS",
       {"lc-1", "--delete-prop", "tls.broker.certificate"},
       "",
       "Error: property tls.broker.certificate is required when using TLS\n"},
      {"kafka: removing the protocol sends it empty",
       {"lc-1", "--delete-prop", "security.protocol", "--delete-prop", "tls.broker.certificate"},
       R"({"id":"lc-1","properties":{"security.protocol":"","tls.broker.certificate":null}})",
       "Updated connection \"lc-1\"\n"},
      {"two ids", {"lc-1", "lc-2", "--name", "x"}, "", "Error: wrong number of args\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"connection", "update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.Run(args);
    // Only the start of stdout is compared, so the expected text may be followed by more output.
    EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out);
    // An empty expected body also means exit status 1 and no PATCH at all.
    EXPECT_EQ(outcome.status, c.body.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(m.Bodies("PATCH"), c.body.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body});
  }
  // The stored properties are dumped and parsed back for comparison: the empty protocol is kept,
  // while the certificate sent as null is gone.
  EXPECT_EQ(nlohmann::json::parse(m.platform.Legacy().Get(kConnection, "lc-1")->at("properties").dump()),
            (nlohmann::json{{"a.property.name.longer.than.24", "pushed"},
                            {"bootstrap.servers", "kafka:9092"},
                            {"security.protocol", ""}}));
}

TEST(LegacyConnectionE2E, DeleteConfirmsOrReportsWithoutTheParsersErrorLine) {
  LegacyMachine m;
  m.Insert(kConnection, {{"id", "lc-1"}, {"name", "x"}, {"type", "t"}});
  // "rm" reaches delete. With two ids the error goes to stdout only, and stderr starts directly
  // with the usage text.
  const Outcome twoIds = m.Run({"connection", "rm", "lc-1", "lc-2"});
  EXPECT_EQ(twoIds.status, 1);
  EXPECT_EQ(twoIds.out, "Error: wrong number of args\n");
  EXPECT_TRUE(twoIds.err.starts_with("Usage:\n  velquarin connection delete <id> [flags]\n")) << twoIds.err;
  EXPECT_TRUE(m.Requests().empty());

  const Outcome deleted = m.Run({"connection", "delete", "lc-1"});
  EXPECT_TRUE(Succeeded(deleted));
  EXPECT_EQ(deleted.out, "Deleted connection lc-1\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"DELETE /v1alpha1/connections/lc-1"});

  // Only 200 without a body and without a Content-Type is a deletion.
  struct Case {
    Reply reply;
    std::string out;
  };
  const Case cases[] = {
      {Reply{204, "", "", {}}, "Error: unsupported api response: 204 (No Content), content-type: (none)\n"},
      {Reply{200, "application/json", "{}", {}},
       "Error: unsupported api response: 200 (OK), content-type: application/json\n"},
      {Reply{404, "application/json", R"({"message":"connection gone not found"})", {}},
       "Error: 404: connection gone not found\n"},
  };
  for (const auto& c : cases) {
    // Each reply replaces the platform's handling for this one path. A 204 fails for lacking
    // status 200, a 200 with JSON fails for its content type, and a JSON 404 is reported as its
    // status followed by its message.
    m.platform.Server().Route("DELETE", "/v1alpha1/connections/gone", c.reply);
    const Outcome outcome = m.Run({"connection", "delete", "gone"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, c.out);
  }
}

TEST(LegacyConnectionE2E, ListPrintsEveryPageUnderOneHeader) {
  LegacyMachine m;
  const Outcome empty = m.Run({"connection", "list"});
  EXPECT_TRUE(Succeeded(empty));
  // With nothing stored, not even the header is printed.
  EXPECT_EQ(empty.out, "");

  // With a page size of 50, 101 connections take three pages of 50, 50 and 1. The tokens after-50
  // and after-100 come from the platform, and Numbered pads ids to four digits as in c-0001.
  for (int i = 1; i <= 101; ++i) {
    m.Insert(kConnection, {{"id", testing::Numbered("c-", static_cast<std::uint64_t>(i))},
                           {"name", "orders"},
                           {"type", "kafka"},
                           {"create_time", "2024-03-01T09:00:00Z"}});
  }
  m.platform.Server().ClearRequests();
  const Outcome outcome = m.Run({"connection", "ls"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{
                                     "GET /v1alpha1/connections?page_size=50&page_token=",
                                     "GET /v1alpha1/connections?page_size=50&page_token=after-50",
                                     "GET /v1alpha1/connections?page_size=50&page_token=after-100",
                                 }));
  const std::string header =
      "\nid         name                     type         create time                   update time\n";
  const std::string row =
      "c-0001     orders                   kafka        2024-03-01T09:00:00Z          "
      "0001-01-01T00:00:00Z\n";
  EXPECT_TRUE(outcome.out.starts_with(header + row)) << outcome.out.substr(0, 300);
  // The blank line and the header line make 2 newlines, plus one per row, giving 103.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 2 + 101);

  m.platform.Server().ClearRequests();
  // A size of 0 is passed on as page_size=0 rather than refused. Only the first request is
  // checked, and YAML output separates connections with "---".
  const Outcome zero = m.Run({"connection", "list", "--size", "0", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(zero));
  EXPECT_EQ(Lines(m.Requests()).front(), "GET /v1alpha1/connections?page_size=0&page_token=");
  EXPECT_TRUE(zero.out.starts_with("id: c-0001\nname: orders\ntype: kafka\ncreate_time: 2024-03-01T09:00:00Z\n---\n"))
      << zero.out.substr(0, 200);
}

TEST(LegacyConnectionE2E, ListStopsAtTheFirstFailedWrite) {
  LegacyMachine m;
  for (int i = 1; i <= 3; ++i) m.Insert(kConnection, {{"name", "n"}, {"type", "kafka"}});
  // Three single-item pages are available, but the first JSON write to the full device fails, so
  // no second page is requested.
  const Outcome json = m.RunTo({"connection", "list", "--size", "1", "-o", "json"}, Devices().full);
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(json.err.starts_with("Error: write /dev/stdout: no space left on device\n")) << json.err;
  EXPECT_EQ(m.Requests().size(), 1u);
}

// Outside text cannot drive the terminal, and a server that repeats a page
// token cannot keep a listing going.
TEST(LegacyConnectionE2E, HostileAnswersAreDefused) {
  LegacyMachine m;
  // The name and the property value carry raw control bytes.
  m.Insert(kConnection,
           {{"id", "lc-1"}, {"name", "evil\x1b]0;owned\x07"}, {"type", "t"}, {"properties", {{"k", "\x1b[2J"}}}});
  const Outcome get = m.Run({"connection", "get", "lc-1"});
  ASSERT_TRUE(Succeeded(get));
  // Control bytes are printed as \x escapes, in the name line and in the property value alike.
  EXPECT_TRUE(get.out.starts_with("evil\\x1b]0;owned\\x07\n")) << get.out;
  EXPECT_NE(get.out.find("    k                        \\x1b[2J\n"), std::string::npos) << get.out;

  // Every reply for the list path names "same" as the next token.
  m.platform.Server().Route("GET", "/v1alpha1/connections",
                            Reply{200,
                                  "application/json",
                                  R"({"next_page_token":"same","connections":[{"id":"a","name":"n","type":"t"}]})",
                                  {}});
  const Outcome list = m.Run({"connection", "list"});
  EXPECT_EQ(list.status, 1);
  // stdout holds the blank line and header, two rows and the final error line, making 2 + 2 + 1
  // newlines, and the run stops after three requests.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2 + 2 + 1) << list.out;
  EXPECT_TRUE(list.out.ends_with("Error: the server sent the page token \"same\" again\n")) << list.out;
  EXPECT_EQ(m.Requests().size(), 3u);
}

}  // namespace
}  // namespace velquarin::e2e
