#include "v1alpha2/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include "util/fs/os_fs.hpp"
#include "v1alpha2/group_shape.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

TEST(PipelineGroup, HoldsItsSubcommandsInOrderWithTheirFlags) {
  const auto group = NewPipelineCommand(util::fs::NewOsFs(), {});
  EXPECT_EQ(group->Name(), "pipeline");
  EXPECT_EQ(group->Aliases, std::vector<std::string>{"pl"});
  EXPECT_EQ(group->Short, "Manage pipelines");
  EXPECT_FALSE(group->Runnable());

  const std::vector<std::pair<std::string, std::string>> jobFlags = {
      {"name", ""}, {"description", ""}, {"job-file", ""}, {"job-arguments", ""}};
  ExpectSubcommands(
      *group,
      {
          {"create <sql>", {"new"}, "Create a new pipeline", true, true, jobFlags},
          {"get <id>", {"show"}, "Get the definition for a pipeline", true, true, {{"version", ""}}},
          {"delete <id>", {"rm"}, "Delete a pipeline", false, true, {}},
          {"list", {"ls"}, "List pipelines", true, false, {{"size", "50"}}},
          {"update <id> <sql>", {}, "Update an existing pipeline", true, true, jobFlags},
          {"activate <id>",
           {"run"},
           "Activate a pipeline",
           true,
           true,
           {{"version", ""},
            {"force", "false"},
            {"tasks", "0"},
            {"task-size", ""},
            {"start-position-type", ""},
            {"start-position", ""}}},
          {"deactivate <id>", {"stop"}, "Deactivate a pipeline", true, true, {{"version", ""}, {"force", "false"}}},
          {"preview <sql>",
           {},
           "Run a preview",
           false,
           false,
           {{"quiet", "false"},
            {"start-position-type", ""},
            {"start-position", ""},
            {"count", "0"},
            {"data-plane-base-url", ""}}},
      },
      {{"preview <sql>", {{"quiet", "q"}, {"count", "c"}}}});

  // The texts users read in help; deactivate's --force speaks of activating too.
  struct Usage {
    std::size_t command;
    std::string flag, text;
  };
  const Usage usages[] = {
      {0, "job-file", "path to custom job file"},
      {0, "job-arguments", "arguments to pass to main() method of custom job file"},
      {4, "job-file", "path to custom jar"},
      {4, "job-arguments", "job arguments for custom jar"},
      {1, "version", "pipeline version, either a tag (latest, active) or a number"},
      {5, "tasks", "the number of tasks to allocate to the pipeline"},
      {6, "force", "if force is set, activate a pipeline without restoring states"},
  };
  for (const auto& u : usages) {
    const auto* flag = group->Commands()[u.command]->Flags().Lookup(u.flag);
    ASSERT_NE(flag, nullptr) << u.flag;
    EXPECT_EQ(flag->Usage, u.text) << u.command << " " << u.flag;
  }
}

}  // namespace
}  // namespace velquarin::v1alpha2::pipeline
