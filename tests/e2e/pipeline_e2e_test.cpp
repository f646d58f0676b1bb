// The pipeline commands of the built program against the stateful fake
// platform, with the configuration and auth files in a temporary home.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ErrorReply;
using velquarin::testing::FaultSwitches;

// A minimal SQL pipeline. The fields it leaves out are filled in by the fake, which
// GetShowsAnSqlPipelineInPlain shows as version 1, STOPPED states and one requested task. The SQL
// holds a line break, which the plain view prints unchanged after a blank line.
const Json kSqlPipeline = {
    {"id", "pl-sql"},
    {"name", "orders by hour"},
    {"type", "SQL"},
    {"sql", "SELECT *\nFROM orders"},
    {"create_time", "2024-03-01T09:00:00Z"},
};

// A custom jar pipeline whose create time carries a +01:00 offset, which the get test expects
// printed as stored.
const Json kCustomPipeline = {
    {"id", "pl-jar"},
    {"name", "enricher"},
    {"type", "CUSTOM_JAR"},
    {"create_time", "2024-03-01T10:00:00+01:00"},
};

std::string Sha256Hex(const std::string& bytes) {
  // One-shot SHA-256 through OpenSSL's EVP interface. EVP_MAX_MD_SIZE bounds any digest, and
  // length comes back as 32 here, so the result is 64 lowercase hex digits.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// A job file under the working directory of the runs, with bytes that hold
// line ends and dashes, as jars do.
std::string WriteJobFile(const Machine& m, const std::string& relative, std::size_t size) {
  std::string bytes(size, '\0');
  // The modulus 9 walks the literal's eight characters and its terminating null, so the pattern
  // repeats every 9 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = "PK\r\n--\x03\x04\xff"[i % 9];
  // The file is written under the runs' working directory, so the relative path handed to
  // --job-file finds it. The bytes are returned so callers can compare size and digest with what
  // the fake received.
  testing::ScratchDir::Write(m.scratch.work + "/" + relative, bytes, 0644);
  return bytes;
}

TEST(PipelineE2E, GetShowsAnSqlPipelineInPlain) {
  Machine m;
  m.platform.Pipelines().Insert(kSqlPipeline);
  const Outcome outcome = m.Run({"pipeline", "get", "pl-sql"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "orders by hour\n"
            "  id                       pl-sql\n"
            "  type                     SQL\n"
            "  version                  1\n"
            "  active version           -\n"
            "  latest version           1\n"
            "  is latest                true\n"
            "  target state             STOPPED\n"
            "  actual state             STOPPED\n"
            "  requested tasks          1\n"
            "  actual tasks             0\n"
            "  requested task size      -\n"
            "  actual task size         -\n"
            "  description              -\n"
            "  create time              2024-03-01T09:00:00Z\n"
            "  last activated time      -\n"
            "  last runtime error       -\n"
            "  input metrics            -\n"
            "  output metrics           -\n"
            "\n"
            "  SELECT *\nFROM orders\n");
  const auto requests = m.Requests();
  // Exactly one request: get asks for view=full and reads no other resource.
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"GET /v1alpha2/pipelines/pl-sql?view=full"});
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  EXPECT_EQ(requests[0].header.Get("User-Agent"), kUserAgent);
}

TEST(PipelineE2E, GetShowsACustomPipelineAtAVersion) {
  Machine m;
  m.platform.Pipelines().Insert(kCustomPipeline);
  // The command's own --version is a pipeline version, not the program's.
  const Outcome outcome = m.Run({"pl", "show", "pl-jar", "--version", "1"});
  ASSERT_TRUE(Succeeded(outcome));
  // The create time with its offset is printed as stored.
  EXPECT_NE(outcome.out.find("  create time              2024-03-01T10:00:00+01:00\n"), std::string::npos)
      << outcome.out;
  // Custom pipelines end with two more lines than SQL ones, job arguments and job file size. The
  // size is 0 here, since the inserted record has none.
  EXPECT_TRUE(
      outcome.out.ends_with("  input metrics            -\n"
                            "  output metrics           -\n"
                            "  job arguments            -\n"
                            "  job file size            0\n"))
      << outcome.out;
  // The version goes into the query ahead of view=full.
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"GET /v1alpha2/pipelines/pl-jar?version=1&view=full"});
}

// A running pipeline that came without metrics and whose live metrics
// cannot be had: one warning, then the pipeline as it is.
TEST(PipelineE2E, LiveMetricsFailureIsAWarning) {
  Machine m;
  // Insert returns the id the fake assigned, since none is given.
  const std::string id = m.platform.Pipelines().Insert({{"name", "busy"}, {"actual_state", "RUNNING"}});
  // Only the next matching metrics POST fails with 503; {id} stands for the pipeline's id in the
  // path.
  m.platform.Faults().FailNext("POST", "/v1alpha2/pipelines/{id}/metrics", ErrorReply(503, "metrics are down", {}));
  const Outcome outcome = m.Run({"pipeline", "get", id, "-o", "json"}, "dp-metrics");
  ASSERT_TRUE(Succeeded(outcome));
  // The 503 becomes a single warning line on stderr, giving the status and the message.
  EXPECT_EQ(outcome.err, "WARN: error fetching metrics: 503: metrics are down\n");
  const auto doc = JsonDocuments(outcome.out);
  ASSERT_EQ(doc.size(), 1u);
  // metrics comes out as null in the printed pipeline.
  EXPECT_TRUE(doc[0]["metrics"].is_null());
  // No version asked for, none sent, to the metrics calls either.
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{
                                     "GET /v1alpha2/pipelines/" + id + "?view=full",
                                     "POST /v1alpha2/pipelines/" + id + "/metrics/token",
                                     "POST /v1alpha2/pipelines/" + id + "/metrics",
                                 }));

  // The fault was spent on the first run, so a second run fetches live metrics and prints them
  // with no warning.
  m.platform.Server().ClearRequests();
  const Outcome live = m.Run({"pipeline", "get", id, "-o", "json"}, "dp-metrics");
  ASSERT_TRUE(Succeeded(live));
  EXPECT_EQ(live.err, "");
  // _total under sinks is read as a double and must be positive, so the live metrics really
  // arrived.
  EXPECT_GT(JsonDocuments(live.out)[0]["metrics"]["sinks"]["_total"]["records_out_total"].get<double>(), 0);
}

TEST(PipelineE2E, ListFollowsEveryPageWithOneHeader) {
  Machine m;
  // 120 pipelines: with the default page size of 50 that makes pages of 50, 50 and 20, hence the
  // three requests checked below.
  for (int i = 1; i <= 120; ++i) {
    m.platform.Pipelines().Insert(
        {{"id", fmt::format("p{:03}", i)}, {"name", fmt::format("n{}", i)}, {"create_time", "2024-03-01T09:00:00Z"}});
  }
  const Outcome outcome = m.Run({"pipeline", "list"});
  ASSERT_TRUE(Succeeded(outcome));
  std::istringstream lines(outcome.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // One header line plus one row per pipeline: 1 + 120.
  ASSERT_EQ(rows.size(), 121u);
  // Columns are padded to fixed widths, trailing spaces included, and the header is printed once,
  // not once per page.
  EXPECT_EQ(rows[0], "id         name                     create time                  ");
  EXPECT_EQ(rows[1], "p001       n1                       2024-03-01T09:00:00Z         ");
  EXPECT_EQ(rows[120], "p120       n120                     2024-03-01T09:00:00Z         ");
  const auto requests = Lines(m.Requests());
  ASSERT_EQ(requests.size(), 3u);
  // The first page is requested with an empty page_token.
  EXPECT_EQ(requests[0], "GET /v1alpha2/pipelines?page_size=50&page_token=");

  m.platform.Server().ClearRequests();
  const Outcome small = m.Run({"pipeline", "ls", "--size", "5", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(small));
  // --size 5 turns the 120 pipelines into 120 / 5 = 24 page requests, with no request beyond the
  // last page.
  EXPECT_EQ(m.Requests().size(), 24u);
  EXPECT_EQ(Lines(m.Requests())[0], "GET /v1alpha2/pipelines?page_size=5&page_token=");
  // YAML output starts straight away with the first pipeline's id field.
  EXPECT_TRUE(small.out.starts_with("id: p001\n")) << small.out.substr(0, 200);
}

TEST(PipelineE2E, ListStopsAtTheFirstOutputFailure) {
  Machine m;
  // Three pipelines with --size 1 would take three pages. The first write to the full device
  // fails, so only one page is fetched.
  for (int i = 0; i < 3; ++i) m.platform.Pipelines().Insert({{"name", "p"}});
  for (const std::string format : {"json", "yaml", "plain"}) {
    SCOPED_TRACE(format);
    m.platform.Server().ClearRequests();
    // Standard output goes to the device that reports no space left, in every format, plain
    // included.
    const Outcome outcome = m.RunTo({"pipeline", "list", "--size", "1", "-o", format}, Devices().full);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("write /dev/stdout: no space left on device"), std::string::npos) << outcome.err;
    EXPECT_EQ(m.Requests().size(), 1u);  // no further page was asked for
  }
}

// One activate run: a test-name suffix, the flags added after the pipeline id, and the exact query
// string and JSON body expected.
struct ActivateCase {
  std::string name;
  std::vector<std::string> flags;
  std::string query;
  std::string body;
};

class ActivateBodies : public ::testing::TestWithParam<ActivateCase> {};

TEST_P(ActivateBodies, SendTheStartPositionsAndTasksGiven) {
  const ActivateCase& c = GetParam();
  Machine m;
  m.platform.Pipelines().Insert(kSqlPipeline);
  std::vector<std::string> args = {"pipeline", "activate", "pl-sql"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const Outcome outcome = m.Run(args);
  ASSERT_TRUE(Succeeded(outcome));
  // Activate prints one table row with target state RUNNING in every case.
  EXPECT_EQ(outcome.out, "id         version    target state\npl-sql     1          RUNNING   \n");
  const auto requests = m.Requests();
  // One request only: activate does not read the pipeline first.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/v1alpha2/pipelines/pl-sql/activate");
  EXPECT_EQ(requests[0].query, c.query);
  EXPECT_EQ(requests[0].body, c.body);
}

// The cases show the rules. A start position without a type is a TAG, and a type without a value
// sends nothing. Positions come out sorted by source name whatever the flag order, and --tasks 0
// is the same as giving no tasks. task_size is always present and null when unset, and query keys
// are ordered force, tasks, version. Task counts of 2^32 and 2^64 - 1 pass through exactly.
INSTANTIATE_TEST_SUITE_P(
    PipelineE2E, ActivateBodies,
    ::testing::Values(
        ActivateCase{"nothing_given", {}, "force=false", R"({"start_positions":{},"task_size":null})"},
        ActivateCase{"value_without_type_is_a_tag",
                     {"--start-position", "orders=earliest"},
                     "force=false",
                     R"({"start_positions":{"orders":{"type":"TAG","value":"earliest"}},"task_size":null})"},
        ActivateCase{"type_without_value_is_dropped",
                     {"--start-position-type", "orders=TAG"},
                     "force=false",
                     R"({"start_positions":{},"task_size":null})"},
        ActivateCase{
            "type_given_for_a_value",
            {"--start-position-type", "b=CUSTOM", "--start-position", "b=latest", "--start-position", "a=earliest"},
            "force=false",
            R"({"start_positions":{"a":{"type":"TAG","value":"earliest"},"b":{"type":"CUSTOM",)"
            R"("value":"latest"}},"task_size":null})"},
        ActivateCase{
            "zero_tasks_are_none", {"--tasks", "0"}, "force=false", R"({"start_positions":{},"task_size":null})"},
        ActivateCase{"tasks_size_version_force",
                     {"--tasks", "2", "--task-size", "large", "--version", "1", "--force"},
                     "force=true&tasks=2&version=1",
                     R"({"start_positions":{},"task_size":"large"})"},
        ActivateCase{"tasks_beyond_32_bits",
                     {"--tasks", "4294967296"},
                     "force=false&tasks=4294967296",
                     R"({"start_positions":{},"task_size":null})"},
        ActivateCase{"largest_tasks",
                     {"--tasks", "18446744073709551615"},
                     "force=false&tasks=18446744073709551615",
                     R"({"start_positions":{},"task_size":null})"}),
    [](const auto& info) { return info.param.name; });

// A task count is read the same way by connection activate and pipeline
// activate: what one sends the other sends, what one refuses the other
// refuses with the same words, before anything is sent.
TEST(PipelineE2E, ActivateTakesTheTaskCountsConnectionActivateTakes) {
  Machine m;
  m.platform.Pipelines().Insert(kSqlPipeline);
  m.platform.Connections().Insert({{"id", "c1"},
                                   {"name", "orders"},
                                   {"connector", "kafka"},
                                   {"type", "source"},
                                   {"create_time", "2024-03-01T09:00:00Z"},
                                   {"update_time", "2024-03-01T09:00:00Z"}});
  // 1, 2^32 - 1, 2^32 and 2^64 - 1: the edges of 32-bit and unsigned 64-bit counts.
  const std::string sent[] = {"1", "4294967295", "4294967296", "18446744073709551615"};
  for (const std::string& tasks : sent) {
    SCOPED_TRACE(tasks);
    m.platform.Server().ClearRequests();
    ASSERT_TRUE(Succeeded(m.Run({"connection", "activate", "c1", "--tasks", tasks})));
    const Outcome pipeline = m.Run({"pipeline", "activate", "pl-sql", "--tasks", tasks, "-o", "json"});
    ASSERT_TRUE(Succeeded(pipeline));
    const auto requests = m.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The connection call adds response_schema_v=v2 and the pipeline call does not, but both carry
    // the same tasks value.
    EXPECT_EQ(requests[0].query, "force=false&response_schema_v=v2&tasks=" + tasks);
    EXPECT_EQ(requests[1].query, "force=false&tasks=" + tasks);
    // The pipeline's JSON echoes the count as an integer with every digit, 18446744073709551615
    // included.
    EXPECT_NE(pipeline.out.find("\"requested_tasks\": " + tasks + "\n"), std::string::npos) << pipeline.out;
  }
  // 2^64 is one past the largest unsigned 64-bit value. A minus sign, a 23-digit number, exponent
  // form and a hex float are all refused too, rather than read or rounded.
  const std::string refused[] = {"18446744073709551616", "-1", "99999999999999999999999", "4e9", "0x1p40"};
  for (const std::string& tasks : refused) {
    SCOPED_TRACE(tasks);
    const std::string error = "invalid argument \"" + tasks + "\" for \"--tasks\" flag: ";
    m.platform.Server().ClearRequests();
    const Outcome connection = m.Run({"connection", "activate", "c1", "--tasks", tasks});
    const Outcome pipeline = m.Run({"pipeline", "activate", "pl-sql", "--tasks", tasks});
    EXPECT_EQ(connection.status, 1);
    EXPECT_TRUE(connection.out.starts_with("Error: " + error)) << connection.out;
    // connection.out is "Error: " (7 characters), then the message and a newline. substr(7, size -
    // 8) keeps only the message, which the pipeline run must be refused with.
    EXPECT_TRUE(RefusedWith(pipeline, connection.out.substr(7, connection.out.size() - 8)));
    // Neither refusal sent a request.
    EXPECT_TRUE(m.Requests().empty()) << ::testing::PrintToString(Lines(m.Requests()));
  }
}

TEST(PipelineE2E, DeactivateShowsTheStoppedStateAndDeleteConfirms) {
  Machine m;
  m.platform.Pipelines().Insert(kSqlPipeline);
  // stop is taken as deactivate. --force becomes force=true, and without it force=false is still
  // sent.
  const Outcome stop = m.Run({"pipeline", "stop", "pl-sql", "--force"});
  ASSERT_TRUE(Succeeded(stop));
  EXPECT_EQ(stop.out, "id         version    target state\npl-sql     1          STOPPED   \n");
  const Outcome json = m.Run({"pipeline", "deactivate", "pl-sql", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  EXPECT_EQ(json.out,
            "{\n    \"id\": \"pl-sql\",\n    \"version\": 1,\n    \"target_state\": \"STOPPED\",\n"
            "    \"requested_tasks\": 1\n}\n");
  const Outcome removed = m.Run({"pipeline", "rm", "pl-sql"});
  ASSERT_TRUE(Succeeded(removed));
  EXPECT_EQ(removed.out, "Deleted pipeline pl-sql\n");
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{
                                     "POST /v1alpha2/pipelines/pl-sql/deactivate?force=true",
                                     "POST /v1alpha2/pipelines/pl-sql/deactivate?force=false",
                                     "DELETE /v1alpha2/pipelines/pl-sql",
                                 }));
  // The DELETE removed the pipeline from the fake's store.
  EXPECT_EQ(m.platform.Pipelines().Size(), 0u);
}

TEST(PipelineE2E, CreateReadsTheSqlFromStandardInput) {
  Machine m;
  // "-" reads the SQL from standard input, and the body keeps its trailing newline.
  const Outcome outcome = m.RunWithInput({"pipeline", "create", "--name", "p", "-"}, "select 1\n");
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"POST /v1alpha2/pipelines"});
  EXPECT_EQ(requests[0].body, R"({"name":"p","sql":"select 1\n"})");
  // pl-0001 is the id the fake gives the first pipeline created on it.
  EXPECT_EQ(outcome.out, "Created pipeline p (pl-0001)\n");
}

// A standard descriptor the program starts without stays unusable: the
// connection it opens later does not take its place.
TEST(PipelineE2E, AClosedStandardDescriptorIsNotReused) {
  struct Case {
    std::string name;
    int closed;
    std::string id;
    int status;
    std::string out, err;
  };
  // Closing stdout lets the request succeed and fails only the write. Closing stderr with a
  // missing pipeline puts the Error line on stdout and nothing on stderr.
  const Case cases[] = {
      {"Output", STDOUT_FILENO, "pl-sql", 1, "", "write /dev/stdout: bad file descriptor\n"},
      {"ErrorOutput", STDERR_FILENO, "pl-none", 1, "Error: 404: pipeline pl-none not found\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.platform.Pipelines().Insert(kSqlPipeline);
    // Prepared turns the arguments and the descriptor to close into a launch that RunProgram
    // starts.
    const Outcome outcome = RunProgram(m.Prepared({.args = {"pipeline", "get", c.id}, .closed = {c.closed}}));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // In both cases the GET is still sent once, so the closed descriptor did not stop the request.
    EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"GET /v1alpha2/pipelines/" + c.id + "?view=full"});
  }
}

TEST(PipelineE2E, CreateSqlFromAFileOrArgumentLeavesJobArgumentsOut) {
  Machine m;
  // The file gives both a name and SQL.
  testing::ScratchDir::Write(m.scratch.work + "/p.yaml", "name: from-file\nsql: select 2\n", 0600);
  EXPECT_TRUE(Succeeded(m.Run({"pipeline", "new", "-f", "p.yaml"}, "resource-files")));
  // A positional SQL overrides the file's SQL, and --job-arguments is dropped: the second body has
  // no job_arguments.
  EXPECT_TRUE(
      Succeeded(m.Run({"pipeline", "create", "-f", "p.yaml", "select 3", "--job-arguments", "x"}, "resource-files")));
  const auto requests = m.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"name":"from-file","sql":"select 2"})");
  EXPECT_EQ(requests[1].body, R"({"name":"from-file","sql":"select 3"})");
}

TEST(PipelineE2E, CreateValidatesBeforeAnyRequest) {
  Machine m;
  // The jar exists, so the last case is refused for giving both kinds, not for a missing file.
  WriteJobFile(m, "job.jar", 10);
  const std::string kNeedOne =
      "must provide a SQL query using the sql argument or -f/--file flag, or provide a custom jar using the "
      "--job-file flag";
  // Each case is a label, extra arguments and the expected message. When nothing is given, both
  // problems are reported, joined by a line break.
  ExpectRefused(m, {"pipeline", "create"},
                {
                    {"nothing", {}, "name is required\n" + kNeedOne},
                    {"only a name", {"--name", "p"}, kNeedOne},
                    {"no name", {"select 1", "--job-arguments", "x"}, "name is required"},
                    {"SQL and a job file",
                     {"--name", "p", "select 1", "--job-file", "job.jar"},
                     "must provide either a SQL query or a custom jar, not both"},
                });
  EXPECT_TRUE(m.Requests().empty());
}

// An SQL statement typed without quotes arrives as several arguments: it is
// refused whole, before the configuration is read, rather than cut to its
// first word.
TEST(PipelineE2E, MoreArgumentsThanTheCommandTakesAreRefusedFirst) {
  Machine m;
  const std::string kWrong = "wrong number of args";
  // With no configuration file, each case still gets the argument-count error, which shows that
  // check comes first.
  std::filesystem::remove(m.scratch.home + "/.velquarin/config");
  // Standard input holds SQL for the "-" cases.
  ExpectRefused(m, {"pipeline"},
                {
                    {"create, unquoted SQL", {"create", "--name", "n", "SELECT", "1", "FROM", "t"}, kWrong},
                    {"create, - and more", {"create", "--name", "n", "-", "extra"}, kWrong},
                    {"update, unquoted SQL", {"update", "pl-sql", "SELECT", "1", "FROM", "t"}, kWrong},
                    {"update, - and more", {"update", "pl-sql", "--name", "n", "-", "extra"}, kWrong},
                    {"preview, unquoted SQL", {"preview", "SELECT", "1", "FROM", "t"}, kWrong},
                },
                std::nullopt, "select 1\n");
  EXPECT_TRUE(m.Requests().empty());
}

TEST(PipelineE2E, CreateCustomUploadsTheJobFile) {
  Machine m;
  // Larger than any piece the program reads or sends at once.
  const std::string bytes = WriteJobFile(m, "build/job.jar", 3 * 1024 * 1024 + 5);
  const Outcome outcome =
      m.Run({"pipeline", "create", "--name", "jar", "--job-file", "build/job.jar", "--job-arguments", "-v"});
  ASSERT_TRUE(Succeeded(outcome));
  const std::string id = "pl-0001";
  EXPECT_EQ(outcome.out, "Created pipeline jar (" + id + ")\n");
  const auto requests = m.Requests();
  // Create, then a token for uploading version 1, then the upload itself: three requests.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{
                                 "POST /v1alpha2/pipelines/custom",
                                 "POST /v1alpha2/pipelines/custom/" + id + "/job-file-token?version=1",
                                 "POST /v1alpha2/pipelines/custom/" + id,
                             }));
  // The create body carries the name and job arguments but none of the file.
  EXPECT_EQ(requests[0].body, R"({"name":"jar","job_arguments":"-v"})");
  // The upload request sends no Accept header.
  EXPECT_EQ(requests[2].header.Get("Accept"), "");
  const auto uploads = m.platform.Pipelines().Uploads(id);
  ASSERT_EQ(uploads.size(), 1u);
  // The fake records the name as the relative path given, along with size and digest, which must
  // match the bytes written.
  EXPECT_EQ(uploads[0].filename, "build/job.jar");
  EXPECT_EQ(uploads[0].size, bytes.size());
  EXPECT_EQ(uploads[0].sha256, Sha256Hex(bytes));
  // The stored job_file_size matches the file.
  EXPECT_EQ(m.platform.Pipelines().Get(id)->at("job_file_size"), bytes.size());
}

TEST(PipelineE2E, CustomCreateFailsAfterCreatingWhenTheUploadFails) {
  Machine m;
  WriteJobFile(m, "job.jar", 100);
  // Only the upload POST fails, after the creation and the token request have succeeded.
  m.platform.Faults().FailNext("POST", "/v1alpha2/pipelines/custom/{id}", ErrorReply(413, "too large", {}));
  const Outcome outcome = m.Run({"pipeline", "create", "--name", "jar", "--job-file", "job.jar"});
  EXPECT_EQ(outcome.status, 1);
  // The server's status and message become the Error line on stdout.
  EXPECT_EQ(outcome.out, "Error: 413: too large\n");
  EXPECT_EQ(m.platform.Pipelines().Size(), 1u);  // nothing is undone
}

// A job file that cannot be sent is found out before anything changes.
TEST(PipelineE2E, UnsendableJobFilesSendNothing) {
  Machine m;
  m.platform.Pipelines().Insert(kCustomPipeline);
  // A file whose name holds a line break does exist, so that case is refused for its name, not for
  // being missing.
  testing::ScratchDir::Write(m.scratch.work + "/line\nbreak.jar", "x", 0644);
  ExpectRefused(m, {"pipeline"},
                {
                    {"create, missing",
                     {"create", "--name", "p", "--job-file", "missing.jar"},
                     "open missing.jar: no such file or directory"},
                    {"update, missing",
                     {"update", "pl-jar", "--job-file", "missing.jar"},
                     "open missing.jar: no such file or directory"},
                    {"create, a line break in the name",
                     {"create", "--name", "p", "--job-file", "line\nbreak.jar"},
                     "job file name \"line\\nbreak.jar\" holds a line break"},
                });
  EXPECT_TRUE(m.Requests().empty());
}

TEST(PipelineE2E, UpdateChoosesTheKindOfUpdate) {
  Machine m;
  m.platform.Pipelines().Insert(kSqlPipeline);
  m.platform.Pipelines().Insert(kCustomPipeline);
  const std::string bytes = WriteJobFile(m, "new.jar", 2000);
  // Each case gives the update arguments, the exact request lines expected, and the body every
  // PATCH must carry.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> requests;
    std::string patchBody;
  };
  // A name or description alone needs a GET to learn the pipeline's kind. Job arguments or a job
  // file imply custom, and an SQL argument implies SQL, so those cases skip the GET. Custom
  // PATCHes state whether a new job file follows.
  const Case cases[] = {
      {"name of an SQL pipeline: read first",
       {"pl-sql", "--name", "hourly"},
       {"GET /v1alpha2/pipelines/pl-sql", "PATCH /v1alpha2/pipelines/pl-sql"},
       R"({"name":"hourly"})"},
      {"name of a custom pipeline: read first, no new file",
       {"pl-jar", "--description", "d"},
       {"GET /v1alpha2/pipelines/pl-jar", "PATCH /v1alpha2/pipelines/custom/pl-jar?use_new_job_file=false"},
       R"({"description":"d"})"},
      {"job arguments: custom without reading",
       {"pl-jar", "--job-arguments", "-x"},
       {"PATCH /v1alpha2/pipelines/custom/pl-jar?use_new_job_file=false"},
       R"({"job_arguments":"-x"})"},
      {"SQL argument: SQL without reading",
       {"pl-sql", "select 9"},
       {"PATCH /v1alpha2/pipelines/pl-sql"},
       R"({"sql":"select 9"})"},
      {"job file: custom, then the upload for the new version",
       {"pl-jar", "--job-file", "new.jar"},
       {"PATCH /v1alpha2/pipelines/custom/pl-jar?use_new_job_file=true",
        "POST /v1alpha2/pipelines/custom/pl-jar/job-file-token?version=4", "POST /v1alpha2/pipelines/custom/pl-jar"},
       "{}"},
  };
  // Cases run in order on one platform, so pl-jar has been patched three times by the job file
  // case, whose upload is for version 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"pipeline", "update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.Run(args);
    ASSERT_TRUE(Succeeded(outcome));
    EXPECT_EQ(outcome.out, "Updated pipeline \"" + c.args[0] + "\"\n");
    const auto requests = m.Requests();
    ASSERT_EQ(Lines(requests), c.requests);
    for (const auto& r : requests) {
      if (r.method == "PATCH") {
        EXPECT_EQ(r.body, c.patchBody);
      }
    }
  }
  const auto uploads = m.platform.Pipelines().Uploads("pl-jar");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].sha256, Sha256Hex(bytes));
  // One upload in all, from the last case, tagged with version 4.
  EXPECT_EQ(uploads[0].version, 4);
}

TEST(PipelineE2E, UpdateRefusesWhatItCannotSendAndWhatTheServerRejects) {
  Machine m;
  // A type the program does not know, so an update that needs the kind fails after its GET.
  m.platform.Pipelines().Insert({{"id", "pl-odd"}, {"name", "odd"}, {"type", "FLINK"}});
  // The file names only an id.
  testing::ScratchDir::Write(m.scratch.work + "/p.yaml", "id: pl-odd\n", 0600);
  WriteJobFile(m, "job.jar", 10);
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::size_t requests;
  };
  // requests counts what reached the server: only the cases that read first, an unknown type and a
  // missing pipeline, send one.
  const Case cases[] = {
      {{"pl-odd", "--name", "x"}, "unknown pipeline type: FLINK", 1},
      {{"pl-odd", "-", "--job-file", "job.jar"},
       "invalid update request. Both SQL query and custom jar properties were provided",
       0},
      {{"pl-odd"}, "update request cannot be empty", 0},
      {{"-f", "p.yaml", "select 2"}, "only one resource id may be provided", 0},
      {{"pl-missing", "--name", "x"}, "404: pipeline pl-missing not found", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"pipeline", "update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Standard input feeds the "-" case.
    EXPECT_TRUE(RefusedWith(m.RunWithInput(args, "select 1\n"), c.error));
    EXPECT_EQ(m.Requests().size(), c.requests);
  }
}

TEST(PipelineE2E, GroupWithoutSubcommandPrintsItsHelp) {
  Machine m;
  // The pl alias with no subcommand prints the group help and succeeds.
  const Outcome outcome = m.Run({"pl"});
  EXPECT_TRUE(Succeeded(outcome));
  EXPECT_TRUE(outcome.out.starts_with("Manage pipelines\n\nUsage:\n  velquarin pipeline [command]\n")) << outcome.out;
  for (const char* name : {"create", "get", "delete", "list", "update", "activate", "deactivate"}) {
    // Each subcommand name appears at the start of an indented help line, followed by a space.
    EXPECT_NE(outcome.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace velquarin::e2e
