/*
 * Checks the plain pipeline formatters: each one refuses records of the wrong kind, and those that
 * accept a record write confirmation lines or small tables. The get, list, created and updated
 * formats take a Pipeline, while the activated/deactivated format takes the activate/deactivate
 * response; each pair is tested both ways. Cell values from the server are escaped, so they cannot
 * add rows.
 */
#include "v1alpha2/pipeline/format.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

namespace api = velquarin::service::v1alpha2::pipeline;

TEST(PipelineFormats, RefuseRecordsOfAnotherKind) {
  // Held as OutputFormat pointers, so the type check runs through the shared type-erased Format.
  const std::shared_ptr<formats::OutputFormat> pipelineFormats[] = {
      std::make_shared<PlainPipelineGetFormat>(),
      std::make_shared<PlainPipelineListFormat>(),
      std::make_shared<PlainPipelineCreatedFormat>(),
      std::make_shared<PlainPipelineUpdatedFormat>(),
  };
  const api::ActivateDeactivatePipelineResponse response{.Id = "p1", .Version = 2};
  for (const auto& format : pipelineFormats) {
    std::ostringstream out;
    const auto status = format->Format(out, response);
    // All four refuse the same way, and none writes anything before failing.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "wrong type for pipeline formatter");
    EXPECT_EQ(out.str(), "");
  }
  std::ostringstream out;
  // The reverse check: the response format refuses a Pipeline.
  const auto status = PlainPipelineActivatedDeactivatedFormat().Format(out, api::Pipeline{});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "wrong type for pipeline formatter");
}

TEST(PipelineFormats, CreateAndUpdateConfirmInOneLine) {
  api::Pipeline pipeline;
  pipeline.Id = "pl-7";
  pipeline.Name = "naïve name";
  struct Case {
    std::string name;
    std::shared_ptr<formats::OutputFormat> format;
    std::string out;
  };
  // The created line shows the name followed by the id in parentheses; the updated line shows only
  // the quoted id.
  const Case cases[] = {
      {"created", std::make_shared<PlainPipelineCreatedFormat>(), "Created pipeline naïve name (pl-7)\n"},
      {"updated", std::make_shared<PlainPipelineUpdatedFormat>(), "Updated pipeline \"pl-7\"\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    ASSERT_TRUE(c.format->Format(out, pipeline)) << c.name;
    EXPECT_EQ(out.str(), c.out) << c.name;
  }
  // Every call writes its own header; the version is left-aligned in ten columns.
  PlainPipelineActivatedDeactivatedFormat format;
  std::ostringstream out;
  const api::ActivateDeactivatePipelineResponse response{
      .Id = "pl-7", .Version = 12, .TargetState = service::v1alpha2::TargetObjectStateRunning, .RequestedTasks = 3};
  ASSERT_TRUE(format.Format(out, response));
  ASSERT_TRUE(format.Format(out, response));
  // Unlike the connection list format, the header is written on every call. The target state cell
  // is padded to ten columns, so "RUNNING" carries three trailing spaces.
  const std::string twoLines = "id         version    target state\npl-7       12         RUNNING   \n";
  EXPECT_EQ(out.str(), twoLines + twoLines);
}

// An id from the server that holds line breaks stays in its cell.
TEST(PipelineFormats, ActivatedIdCannotForgeARow) {
  std::ostringstream out;
  const api::ActivateDeactivatePipelineResponse response{
      .Id = "p1\nforged-row  99  RUNNING\r", .Version = 1, .TargetState = service::v1alpha2::TargetObjectStateStopped};
  ASSERT_TRUE(PlainPipelineActivatedDeactivatedFormat().Format(out, response));
  // Line feed and carriage return are written as the two-character escapes \n and \r. The longer
  // id pushes the version cell right instead of being cut.
  EXPECT_EQ(out.str(),
            "id         version    target state\n"
            "p1\\nforged-row  99  RUNNING\\r 1          STOPPED   \n");
}

}  // namespace
}  // namespace velquarin::v1alpha2::pipeline
