/*
 * Lists pipelines page by page: FormatEachPage drives the loop, handing each page token to a
 * callback that asks the control plane for one page of pageSize pipelines.
 */
#include "v1alpha2/pipeline/list.hpp"

#include <string>

#include "command/pages.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/pipeline/format.hpp"

namespace velquarin::v1alpha2::pipeline {

core::Status ListPipelines(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                           std::int64_t pageSize) {
  const auto pipelines = service::v1alpha2::pipeline::NewControlPlaneClient(controlPlane);
  return command::FormatEachPage(out, format,
                                 [&](const std::string& pageToken) { return pipelines->List(pageSize, pageToken); });
}

std::shared_ptr<command::List> NewList(std::ostream& out) {
  // The plain list format is the default format, and ListPipelines is the action the List object
  // runs.
  return std::make_shared<command::List>(out, std::make_shared<PlainPipelineListFormat>(), ListPipelines);
}

}  // namespace velquarin::v1alpha2::pipeline
