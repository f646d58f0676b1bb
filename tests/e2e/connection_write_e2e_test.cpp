// connection create and update of the built program against the stateful fake
// platform: the request sequence with and without the connectivity check,
// certificate properties, and the order of flags and resource files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.hpp"
#include "support/certificates.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ErrorReply;
using velquarin::testing::SelfSignedCertificate;

// Each constant is written the way `Lines` renders a recorded request, as the method, a space,
// then the path with its query, so whole request sequences can be compared as lists of strings.
const std::string kCreateCheckToken = "POST /v1alpha2/connectivity-check/token";
const std::string kCheck = "POST /v1alpha2/connectivity-check";
const std::string kCreate = "POST /v1alpha2/connections?response_schema_v=v2";

// The three flags every create needs come first and `extra` is appended after them, so a test can
// add flags or override these without repeating them.
std::vector<std::string> CreateArgs(std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"connection",  "create", "--name", "orders",
                                   "--connector", "kafka",  "--type", "source"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

Json Body(const RecordedRequest& request) { return Json::parse(request.body); }

// The id in "Created connection <name> (<id>)\n".
std::string CreatedId(const std::string& line) {
  const auto open = line.rfind('(');
  // Takes the text after the last '(' and drops the closing ")\n": for "Created connection x
  // (ab)\n" the size is 26 and open is 22, so substr(23, 2) gives "ab". Using rfind means a '('
  // inside the name cannot shift the cut.
  return line.substr(open + 1, line.size() - open - 3);
}

TEST(ConnectionWriteE2E, CreateChecksConnectivityThenCreates) {
  Machine m;
  const Outcome outcome = m.Run(CreateArgs({"--description", "all orders", "--prop", "bootstrap.servers=k:9092"}));
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  ASSERT_TRUE(outcome.out.starts_with("Created connection orders (")) << outcome.out;

  const auto requests = m.Requests();
  // The token request comes first and the create comes last, so a check that fails can still stop
  // the create from being sent.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{kCreateCheckToken, kCheck, kCreate}));
  // The check is sent with the grant the control plane gave for this request.
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  EXPECT_EQ(Body(requests[0])["name"], "orders");
  // This header holds the token the fake gave in answer to requests[0], not the user's own bearer.
  EXPECT_EQ(requests[1].header.Get("Authorization"), "Bearer dp-token-0001");
  const Json created = Body(requests[2]);
  // Comparing the whole body also shows that the create sends no fields beyond the ones the flags
  // set.
  EXPECT_EQ(created, (Json{{"name", "orders"},
                           {"description", "all orders"},
                           {"connector", "kafka"},
                           {"type", "source"},
                           {"properties", {{"bootstrap.servers", "k:9092"}}}}));

  // The id is read back from the printed line and looked up in the fake's store, which ties the
  // output to what was actually stored.
  const auto stored = m.platform.Connections().Get(CreatedId(outcome.out));
  ASSERT_TRUE(stored.has_value()) << outcome.out;
  EXPECT_EQ((*stored)["description"], "all orders");
}

TEST(ConnectionWriteE2E, SkippedCheckSendsOnlyTheCreate) {
  Machine m;
  // With `-o json` the output is parsed as JSON documents, and the first one is the created
  // connection.
  const Outcome outcome = m.Run(CreateArgs({"--skip-connectivity-check", "-o", "json"}));
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{kCreate});
  EXPECT_EQ(JsonDocuments(outcome.out).at(0)["name"], "orders");
}

// The profile's data-plane URL leads nowhere; the flag's must be the one used,
// and with it no account lookup is needed.
TEST(ConnectionWriteE2E, DataPlaneBaseUrlFlagReachesTheCheck) {
  Machine m;
  // The profile names an account and a data-plane URL whose port nothing answers on; the expected
  // sequence below has no lookup request in it, so none may be sent.
  testing::ScratchDir::Write(m.scratch.home + "/.velquarin/config",
                             "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                             "        base-url: " +
                                 m.platform.Url() + "\n        data-plane-base-url: http://127.0.0.1:1\n",
                             0600);
  const Outcome outcome = m.Run(CreateArgs({"--data-plane-base-url", m.platform.Url()}));
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{kCreateCheckToken, kCheck, kCreate}));
}

TEST(ConnectionWriteE2E, RefusedCheckCreatesNothing) {
  Machine m;
  // Only the next POST to the check path fails, with a 400 whose message the program must pass on
  // unchanged.
  m.platform.Faults().FailNext("POST", "/v1alpha2/connectivity-check",
                               ErrorReply(400, "broker unreachable", core::Time{}));
  const Outcome outcome = m.Run(CreateArgs());
  EXPECT_EQ(outcome.status, 1);
  // The API error goes to standard output with status 1, and the sequence below has no create in
  // it.
  EXPECT_EQ(outcome.out, "Error: 400: broker unreachable\n");
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{kCreateCheckToken, kCheck}));
  EXPECT_EQ(m.platform.Connections().Size(), 0u);
}

class CreateRefusal : public ::testing::TestWithParam<Refusal> {};

// Each refusal comes before any request; the certificate files are read after
// the configuration, which these runs have.
TEST_P(CreateRefusal, SendsNothing) {
  Machine m;
  const auto& cert = SelfSignedCertificate();
  // Both files exist in the work folder, so the KeyOnlyFile and DerFile cases are refused for what
  // the files hold and not because a file is missing.
  testing::ScratchDir::Write(m.scratch.work + "/key.pem", cert.key_pem);
  testing::ScratchDir::Write(m.scratch.work + "/cert.der", cert.der);
  ExpectRefused(m, {"connection", "create"}, {GetParam()});
  EXPECT_TRUE(m.Requests().empty());
}

const std::string kRequired = "name, connector, and type are all required";
const std::string kInvalidCert = "invalid certificate: expected X.509 cert in PEM format";

// The fourth argument names each instance after `Refusal::name`, so a failure shows which case it
// was.
INSTANTIATE_TEST_SUITE_P(
    ConnectionWriteE2E, CreateRefusal,
    ::testing::Values(Refusal{"NoType", {"--name", "n", "--connector", "kafka"}, kRequired},
                      Refusal{"NoName", {"--connector", "kafka", "--type", "sink"}, kRequired},
                      Refusal{"NoConnector", {"--name", "n", "--type", "sink"}, kRequired},
                      Refusal{"KeyOnlyFile",
                              {"--name", "n", "--connector", "kafka", "--type", "source", "--prop",
                               "tls.broker.certificate=@key.pem"},
                              kInvalidCert},
                      Refusal{"DerFile",
                              {"--name", "n", "--connector", "kafka", "--type", "source", "--prop",
                               "tls.client.certificate=@cert.der"},
                              kInvalidCert},
                      Refusal{"InlineText",
                              {"--name", "n", "--connector", "kafka", "--type", "source", "--prop",
                               "tls.client.certificate=hello"},
                              kInvalidCert},
                      Refusal{"MissingFile",
                              {"--name", "n", "--connector", "kafka", "--type", "source", "--prop",
                               "tls.broker.certificate=@missing.pem"},
                              "could not read file missing.pem: open missing.pem: no such file or directory"}),
    [](const auto& info) { return info.param.name; });

TEST(ConnectionWriteE2E, CertificatesFromFilesAndInlineAreSentAsText) {
  Machine m;
  const auto& cert = SelfSignedCertificate();
  // Text around the block is passed over by the check and sent as it is.
  const std::string withKey = cert.key_pem + cert.pem;
  testing::ScratchDir::Write(m.scratch.work + "/broker.pem", withKey);
  const Outcome outcome = m.Run(CreateArgs({"--prop", "tls.broker.certificate=@broker.pem", "--prop",
                                            "tls.client.certificate=" + cert.pem, "--prop", "sasl.jaas=@not-a-file"}));
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // The token request and the create must carry identical properties; requests[1] is the check,
  // whose body is not compared here.
  for (const auto& request : {requests[0], requests[2]}) {
    const Json properties = Body(request)["properties"];
    EXPECT_EQ(properties["tls.broker.certificate"], withKey);
    EXPECT_EQ(properties["tls.client.certificate"], cert.pem);
    EXPECT_EQ(properties["sasl.jaas"], "@not-a-file");
  }
}

// A key cut short above the certificate, as pasted by hand, hides nothing.
TEST(ConnectionWriteE2E, ACertificateAfterABlockWithoutItsEndIsFound) {
  Machine m;
  const auto& cert = SelfSignedCertificate();
  // The key is cut just before its "-----END" line, which leaves a BEGIN with no end sitting in
  // front of the certificate.
  const std::string pasted = cert.key_pem.substr(0, cert.key_pem.find("-----END")) + cert.pem;
  const Outcome outcome =
      m.Run(CreateArgs({"--skip-connectivity-check", "--prop", "tls.broker.certificate=" + pasted}));
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  // With the check skipped, the create is the only request sent.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Body(requests[0])["properties"]["tls.broker.certificate"], pasted);
}

TEST(ConnectionWriteE2E, FlagsAndFilesActInCommandLineOrder) {
  Machine m;
  testing::ScratchDir::Write(m.scratch.work + "/c.yaml",
                             "name: from-file\nconnector: kafka\ntype: sink\n"
                             "schema:\n    - name: id\n      type: BIGINT\n");
  // The name flag comes before the file here, so the file's name wins and requests[0] carries
  // "from-file".
  const Outcome flagFirst = m.Run(
      {"connection", "create", "--skip-connectivity-check", "--name", "from-flag", "--file", "c.yaml", "-o", "json"});
  ASSERT_TRUE(Succeeded(flagFirst));
  // The same inputs in the opposite order, so the flag now overrides the file and requests[1]
  // carries "from-flag".
  const Outcome fileFirst = m.Run(
      {"connection", "create", "--skip-connectivity-check", "--file", "c.yaml", "--name", "from-flag", "-o", "json"});
  ASSERT_TRUE(Succeeded(fileFirst));

  const auto requests = m.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Body(requests[0])["name"], "from-file");
  EXPECT_EQ(Body(requests[1])["name"], "from-flag");
  // The flat schema of the file travels as the file gives it.
  EXPECT_EQ(Body(requests[0])["schema"], (Json::array({{{"name", "id"}, {"type", "BIGINT"}}})));
  // Only the name was given by a flag, so the type still comes from the file even though the flag
  // came after it.
  EXPECT_EQ(Body(requests[1])["type"], "sink");
}

// The stored connection has two properties and a schema with both fields and watermarks, so the
// tests can tell which parts an update replaces and which it keeps.
const Json kStored = {
    {"id", "conn-s"},
    {"name", "orders"},
    {"connector", "kafka"},
    {"type", "source"},
    {"properties", {{"tls.broker.certificate", "old"}, {"group.id", "g"}}},
    {"schema_v2",
     {{"fields", {{{"kind", "physical"}, {"name", "a"}, {"type", "INT"}}}},
      {"watermarks", {{{"name", "a"}, {"expression", "a - 1"}}}}}},
};

TEST(ConnectionWriteE2E, NothingToUpdateReadsNoConfiguration) {
  Machine m;
  // An empty property map in the file is as empty as the one the command starts with.
  testing::ScratchDir::Write(m.scratch.work + "/id.yaml", "id: conn-s\nproperties: {}\n");
  // Not even a broken configuration is read.
  testing::ScratchDir::Write(m.scratch.home + "/.velquarin/config", "{", 0600);
  // An id given on the command line, and a file that holds only an id, are each refused before the
  // broken configuration could make the run fail differently.
  ExpectRefused(m, {"connection", "update"},
                {{"an id", {"conn-s"}, "nothing to update"}, {"a file", {"--file", "id.yaml"}, "nothing to update"}});
  EXPECT_TRUE(m.Requests().empty());
}

TEST(ConnectionWriteE2E, DeletedCertificateIsSentAsNullWithoutGet) {
  Machine m;
  m.platform.Connections().Insert(kStored);
  // Deleting a property needs nothing from the stored connection, so the sequence has no GET, and
  // the token path names the connection.
  const Outcome outcome = m.Run({"connection", "update", "conn-s", "--delete-prop", "tls.broker.certificate"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Updated connection \"conn-s\"\n");
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests),
            (std::vector<std::string>{"POST /v1alpha2/connections/conn-s/connectivity-check/token", kCheck,
                                      "PATCH /v1alpha2/connections/conn-s?response_schema_v=v2"}));
  // A null value in the PATCH body marks the property for removal; the properties that were not
  // named are left out of the body.
  EXPECT_EQ(Body(requests[2]), (Json{{"id", "conn-s"}, {"properties", {{"tls.broker.certificate", nullptr}}}}));
  const Json stored = *m.platform.Connections().Get("conn-s");
  // The fake dropped the nulled key and kept group.id, so the PATCH merged into the stored
  // properties rather than replacing them.
  EXPECT_EQ(stored["properties"], (Json{{"group.id", "g"}}));
}

TEST(ConnectionWriteE2E, FieldFlagReplacesTheStoredFieldsAndKeepsWatermarks) {
  Machine m;
  m.platform.Connections().Insert(kStored);
  // A field change needs the stored schema to merge into, so a GET comes first in the sequence.
  const Outcome outcome = m.Run({"connection", "update", "conn-s", "--field", "b=STRING"});
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests),
            (std::vector<std::string>{"GET /v1alpha2/connections/conn-s?response_schema_v=v2&view=basic",
                                      "POST /v1alpha2/connections/conn-s/connectivity-check/token", kCheck,
                                      "PATCH /v1alpha2/connections/conn-s?response_schema_v=v2"}));
  // The new field list replaces a entirely, while the stored watermark on a is kept as it was.
  const Json merged = {{"fields", {{{"kind", "physical"}, {"name", "b"}, {"type", "STRING"}}}},
                       {"watermarks", {{{"name", "a"}, {"expression", "a - 1"}}}}};
  // The check sees the merged schema, as the update does.
  EXPECT_EQ(Body(requests[1])["schema_v2"], merged);
  EXPECT_EQ(Body(requests[3])["schema_v2"], merged);
}

TEST(ConnectionWriteE2E, PrimaryKeyOverAStoreWithoutSchemaSendsOnlyConstraints) {
  Machine m;
  // The stored connection has no schema_v2 at all.
  m.platform.Connections().Insert({{"id", "conn-bare"}, {"name", "bare"}, {"connector", "kafka"}, {"type", "sink"}});
  const Outcome outcome =
      m.Run({"connection", "update", "conn-bare", "--primary-key", "id", "--skip-connectivity-check"});
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests),
            (std::vector<std::string>{"GET /v1alpha2/connections/conn-bare?response_schema_v=v2&view=basic",
                                      "PATCH /v1alpha2/connections/conn-bare?response_schema_v=v2"}));
  // With no stored fields to keep, fields is sent as null and only the primary-key constraint is
  // filled in.
  EXPECT_EQ(Body(requests[1])["schema_v2"], Json::parse(R"({"fields":null,"constraints":{"primary_key":["id"]}})"));
}

TEST(ConnectionWriteE2E, UpdateOfAMissingConnectionEndsAtTheApiError) {
  Machine m;
  // Changing only the name needs no GET, so the 404 comes from the token request, and nothing is
  // sent after it.
  const Outcome outcome = m.Run({"connection", "update", "nope", "--name", "x"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Error: 404: connection nope not found\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"POST /v1alpha2/connections/nope/connectivity-check/token"});
}

}  // namespace
}  // namespace velquarin::e2e
