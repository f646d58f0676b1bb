/*
 * Lists streams page by page and builds the listing command object bound to an output stream.
 */
#include "v1alpha2/stream/list.hpp"

#include <string>

#include "command/pages.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/stream/format.hpp"

namespace velquarin::v1alpha2::stream {

core::Status ListStreams(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         std::int64_t pageSize) {
  const service::v1alpha2::stream::ControlPlaneClient streams{controlPlane};
  return command::FormatEachPage(
      out, format, [&](const std::string& pageToken) { return streams.List(pageSize, pageToken, "basic", ""); });
}

std::shared_ptr<command::List> NewList(std::ostream& out) {
  // A fresh list format per listing keeps its row count for that listing only.
  return std::make_shared<command::List>(out, std::make_shared<PlainStreamListFormat>(), ListStreams);
}

}  // namespace velquarin::v1alpha2::stream
