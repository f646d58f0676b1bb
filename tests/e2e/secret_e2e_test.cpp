// The secret commands of the built program against the stateful fake platform.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using namespace std::chrono_literals;
using velquarin::testing::EmptyReply;
using velquarin::testing::ErrorReply;
using velquarin::testing::FaultSwitches;

const Json kOrdersDb = {
    {"id", "sec-road"},
    {"name", "orders-db"},
    {"description", ""},
    {"create_time", "2024-03-01T09:00:00Z"},
    {"update_time", "2024-03-01T10:30:00+01:00"},
};

TEST(SecretE2E, CreateSendsNameAndDescriptionAndConfirms) {
  Machine m;
  const Outcome plain = m.Run({"secret", "create", "--name", "orders-db", "ignored-argument"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "Created secret orders-db (sec-0001)\n");

  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"POST /v1alpha2/secrets"});
  EXPECT_EQ(requests[0].body, R"({"name":"orders-db","description":""})");
  EXPECT_EQ(requests[0].header.Get("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header.Get("Accept"), "application/json");
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  EXPECT_EQ(requests[0].header.Get("User-Agent"), kUserAgent);

  // Flags and the resource file act in command-line order.
  testing::ScratchDir::Write(m.scratch.work + "/secret.yaml", "name: from-file\ndescription: kept\n");
  const Outcome json = m.Run({"sec", "new", "--name", "overridden", "-f", "secret.yaml", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  const auto docs = JsonDocuments(json.out);
  ASSERT_EQ(docs.size(), 1u) << json.out;
  EXPECT_EQ(docs[0]["name"], "from-file");
  EXPECT_EQ(docs[0]["description"], "kept");
  EXPECT_EQ(m.Requests().back().body, R"({"name":"from-file","description":"kept"})");
}

TEST(SecretE2E, GetShowsTheDetailView) {
  Machine m;
  m.platform.Secrets().Insert(kOrdersDb);
  const Outcome plain = m.Run({"secret", "get", "sec-road"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.out,
            "orders-db\n"
            "  id                       sec-road\n"
            "  description              -\n"
            "  create time              2024-03-01T09:00:00Z\n"
            "  update time              2024-03-01T10:30:00+01:00\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"GET /v1alpha2/secrets/sec-road"});
  EXPECT_EQ(m.Requests()[0].header.Get("Content-Type"), "");

  const Outcome yaml = m.Run({"secret", "get", "sec-road", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  EXPECT_EQ(yaml.out,
            "id: sec-road\n"
            "name: orders-db\n"
            "description: \"\"\n"
            "create_time: 2024-03-01T09:00:00Z\n"
            "update_time: 2024-03-01T10:30:00+01:00\n");
}

TEST(SecretE2E, UpdateSendsTheWholeRequest) {
  Machine m;
  m.platform.Secrets().Insert(kOrdersDb);
  const Outcome outcome = m.Run({"secret", "update", "sec-road", "--description", "primary database"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Updated secret orders-db (sec-road)\n");
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"PATCH /v1alpha2/secrets/sec-road"});
  EXPECT_EQ(requests[0].body, R"({"id":"sec-road","name":"","description":"primary database"})");
  EXPECT_EQ(m.platform.Secrets().Get("sec-road").value()["description"], "primary database");
}

// Checks of the command line come before the configuration: nothing is sent.
TEST(SecretE2E, RefusedBeforeAnyRequest) {
  const std::vector<Refusal> cases = {
      {"CreateWithoutName", {"create", "--description", "d"}, "name is required"},
      {"UpdateWithNothing", {"update", "sec-road"}, "update request cannot be empty"},
      {"GetWithoutId", {"get"}, "no resource id given"},
      {"DeleteWithOutputFlag", {"delete", "sec-road", "-o", "json"}, "unknown shorthand flag: 'o' in -o"},
      {"WriteWithOutputFlag", {"write", "sec-road", "--output", "json"}, "unknown flag: --output"},
  };
  Machine m;
  const auto outcomes = ExpectRefused(m, {"secret"}, cases);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_TRUE(outcomes[i].err.starts_with("Error: " + cases[i].error + "\nUsage:\n"))
        << cases[i].name << ": " << outcomes[i].err;
  }
  EXPECT_TRUE(m.Requests().empty()) << ::testing::PrintToString(Lines(m.Requests()));
}

TEST(SecretE2E, ListFollowsEveryPageOfFifty) {
  PlatformOptions options;
  options.seed_secrets = 120;
  Machine m(options);
  const Outcome plain = m.Run({"secret", "ls", "ignored-argument"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.err, "");
  const std::string header =
      "id         name                     create time                   update time\n"
      "sec-0001   secret-0001              2024-04-02T08:00:00Z          2024-04-02T08:15:00+02:00\n";
  EXPECT_TRUE(plain.out.starts_with(header)) << plain.out.substr(0, 300);
  EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 121);
  EXPECT_NE(plain.out.find("\nsec-0120   secret-0120 "), std::string::npos);

  const auto requests = m.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].query, "page_size=50&page_token=");
  for (const auto& request : requests) {
    EXPECT_EQ(velquarin::testing::QueryValue(velquarin::testing::ParseQuery(request.query), "page_size"), "50");
  }
  EXPECT_NE(requests[1].query, requests[2].query);

  // An empty listing prints nothing at all, not even the header.
  Machine empty;
  const Outcome none = empty.Run({"secret", "list"});
  EXPECT_TRUE(Succeeded(none));
  EXPECT_EQ(none.out, "");
}

// The first output failure ends the listing: no further page is asked for.
TEST(SecretE2E, ListStopsAtTheFirstOutputFailure) {
  PlatformOptions options;
  options.seed_secrets = 120;
  Machine m(options);
  for (const char* format : {"json", "yaml"}) {
    SCOPED_TRACE(format);
    m.platform.Server().ClearRequests();
    const Outcome outcome = RunProgram({.args = {"secret", "list", "-o", format}, .stdoutPath = Devices().full});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.starts_with("Error: write /dev/stdout: no space left on device\n")) << outcome.err;
    EXPECT_EQ(m.Requests().size(), 1u);
  }
}

// While a page's output waits for a reader, the next page is not asked for.
TEST(SecretE2E, ListAsksForTheNextPageOnlyAfterWritingThisOne) {
  PlatformOptions options;
  options.seed_secrets = 120;
  Machine m(options);
  UnreadPipe pipe;
  Process listing(m.Prepared({.args = {"secret", "list", "-o", "json"}, .stdoutPath = pipe.Path()}));
  ASSERT_TRUE(AwaitRequests(m, 1));
  // The first page is more than the pipe holds; give a second request time to show.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(m.Requests().size(), 1u);

  const std::string out = pipe.Drain();
  const Outcome outcome = listing.Wait();
  EXPECT_TRUE(Succeeded(outcome));
  EXPECT_EQ(JsonDocuments(out).size(), 120u);
  EXPECT_EQ(m.Requests().size(), 3u);
}

TEST(SecretE2E, DeleteConfirmsWithTheIdAsGiven) {
  Machine m;
  m.platform.Secrets().Insert({{"id", "a b"}, {"name", "spaced"}});
  const Outcome outcome = m.Run({"secret", "rm", "a b"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Deleted secret a b\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"DELETE /v1alpha2/secrets/a%20b"});
  EXPECT_EQ(m.platform.Secrets().Size(), 0u);

  // Delete expects 204; a 200 is a response it does not support.
  m.platform.Secrets().Insert(kOrdersDb);
  m.platform.Faults().FailNext("DELETE", "/v1alpha2/secrets/{id}", EmptyReply(200));
  const Outcome ok = m.Run({"secret", "delete", "sec-road"});
  EXPECT_EQ(ok.status, 1);
  EXPECT_EQ(ok.out, "Error: unsupported api response: 200 (OK), content-type: (none)\n");
}

struct WriteCase {
  std::string name;
  std::optional<std::string> value;  // nullopt: --value left out
  std::string header;                // what the data plane receives
};

class SecretWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SecretWrite, SendsTheStandardBase64OfTheValue) {
  const WriteCase& c = GetParam();
  Machine m;
  m.platform.Secrets().Insert(kOrdersDb);
  std::vector<std::string> args = {"secret", "write", "sec-road"};
  if (c.value) args.insert(args.end(), {"--value", *c.value});
  const Outcome outcome = m.Run(args);
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Wrote value to secret sec-road\n");
  EXPECT_EQ(outcome.err, "");

  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{"POST /v1alpha2/secrets/sec-road/plaintext/token",
                                                       "POST /v1alpha2/secrets/plaintext"}));
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  const RecordedRequest& write = requests[1];
  // The loopback server drops a header with an empty value.
  EXPECT_EQ(write.header.Get("Velquarin-Plaintext-Base64"), c.header);
  EXPECT_EQ(write.header.Get("Content-Type"), "application/json");
  EXPECT_NE(write.header.Get("Authorization"), kBearer);
  EXPECT_EQ(m.platform.Secrets().Value("sec-road"), c.value.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Secret, SecretWrite,
    ::testing::Values(WriteCase{"TwoPaddingCharacters", "a", "YQ=="}, WriteCase{"OnePaddingCharacter", "ab", "YWI="},
                      WriteCase{"KeepsPlus", "?\x3f>", "Pz8+"}, WriteCase{"KeepsSlash", "???", "Pz8/"},
                      WriteCase{"Utf8Bytes", "pässwörd", "cMOkc3N3w7ZyZA=="}, WriteCase{"EmptyValue", "", ""},
                      WriteCase{"ValueLeftOut", std::nullopt, ""}),
    [](const auto& info) { return info.param.name; });

TEST(SecretE2E, WriteFailuresNeverShowTheValue) {
  Machine m;
  m.platform.Secrets().Insert(kOrdersDb);
  m.platform.Faults().FailNext("POST", "/v1alpha2/secrets/plaintext", EmptyReply(200));
  const Outcome unsupported = m.Run({"secret", "write", "sec-road", "--value", "hunter2"});
  EXPECT_EQ(unsupported.status, 1);
  EXPECT_EQ(unsupported.out, "Error: unsupported api response: 200 (OK), content-type: (none)\n");

  m.platform.Faults().FailNext("POST", "/v1alpha2/secrets/plaintext", ErrorReply(503, "vault sealed", {}));
  const Outcome refused = m.Run({"secret", "write", "sec-road", "--value", "hunter2"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Error: 503: vault sealed\n");

  const Outcome missing = m.Run({"secret", "write", "nope", "--value", "hunter2"});
  EXPECT_EQ(missing.out, "Error: 404: secret nope not found\n");
  for (const Outcome* o : {&unsupported, &refused, &missing}) {
    EXPECT_EQ(o->out.find("hunter2"), std::string::npos);
    EXPECT_EQ(o->err.find("hunter2"), std::string::npos);
    EXPECT_EQ(o->err.find("aHVudGVyMg"), std::string::npos);
  }
  EXPECT_EQ(m.platform.Secrets().Value("sec-road"), std::nullopt);
}

// With --data-plane-base-url the account service is not asked where the data
// plane is; the grant still comes from the control plane.
TEST(SecretE2E, WriteUsesTheDataPlaneFlag) {
  Machine m;
  m.WriteConfig(/*withDataPlaneUrl=*/false);
  m.platform.Secrets().Insert(kOrdersDb);
  m.platform.Faults().FailNext("GET", "/v1alpha2/accounts/{account}", ErrorReply(500, "accounts are down", {}),
                               FaultSwitches::kAlways);
  const Outcome outcome =
      m.Run({"secret", "write", "sec-road", "--value", "v", "--data-plane-base-url", m.platform.Url()});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{"POST /v1alpha2/secrets/sec-road/plaintext/token",
                                                           "POST /v1alpha2/secrets/plaintext"}));
}

TEST(SecretE2E, WriteWithABrokenAuthFileSendsNothing) {
  Machine m;
  testing::ScratchDir::Write(m.scratch.home + "/.velquarin/auth", "tokens: [unclosed\n", 0600);
  const Outcome outcome = m.Run({"secret", "write", "sec-road", "--value", "v"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.starts_with("Error: ")) << outcome.out;
  EXPECT_TRUE(m.Requests().empty());
}

}  // namespace
}  // namespace velquarin::e2e
