/*
 * Helpers shared by create and update: taking SQL from a positional argument or standard input,
 * opening a job file, and uploading it once the pipeline exists, using a token from the control
 * plane.
 */
#include "v1alpha2/pipeline/inputs.hpp"

#include "command/command.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::pipeline {

core::Status TakeSqlArgument(const std::vector<std::string>& args, std::size_t index, std::istream& in,
                             std::string& sql) {
  // The SQL is the last argument: any after it is refused, not dropped, as an
  // unquoted statement would otherwise be cut to its first word.
  if (args.size() > index + 1) return core::Fail(command::ErrWrongNumberOfArgs);
  // With no argument at index, sql keeps whatever value it already had.
  if (args.size() <= index) return core::Ok();
  if (args[index] != "-") {
    sql = args[index];
    return core::Ok();
  }
  auto text = util::fs::ReadAll(in);
  if (!text) return core::Fail(text.error());
  sql = std::move(*text);
  return core::Ok();
}

core::Result<JobFilePtr> OpenJobFile(const std::string& path) {
  // An empty path is success with a null pointer, so callers read null as "no job file", not as a
  // failure.
  if (path.empty()) return JobFilePtr();
  auto file = service::v1alpha2::pipeline::JobFile::Open(path);
  if (!file) return core::Fail(file.error());
  return std::move(*file);
}

core::Status UploadJobFile(const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                           const service::v1alpha2::pipeline::Pipeline& pipeline, const JobFilePtr& jobFile) {
  namespace api = velquarin::service::v1alpha2::pipeline;
  auto grant =
      api::NewControlPlaneClient(controlPlane)->GetFileUploadToken(pipeline.Id, std::to_string(pipeline.LatestVersion));
  if (!grant) return core::Fail(grant.error());
  return api::NewDataPlaneClient(dataPlane)->UploadFile(*grant, pipeline.Id, jobFile);
}

}  // namespace velquarin::v1alpha2::pipeline
