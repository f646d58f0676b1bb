/*
 * Runs the stream commands' actions against the service clients. Create, get and update go to the
 * control plane and print the returned stream through the chosen format, while delete prints a
 * confirmation. Clear and preview first get a token from the control plane and then call the data
 * plane with it. Preview writes records to standard output and their count to standard error.
 */
#include <fmt/format.h>

#include "cli/must_write.hpp"
#include "core/codec/codec.hpp"
#include "formats/write.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "util/count.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/stream/stream.hpp"

namespace velquarin::v1alpha2::stream {

namespace api = service::v1alpha2::stream;

core::Status CreateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const CreateStreamRequest& request) {
  auto created = api::ControlPlaneClient{controlPlane}.Create(request);
  if (!created) return core::Fail(created.error());
  return format.Format(out, *created);
}

core::Status GetStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id) {
  auto stream = api::ControlPlaneClient{controlPlane}.GetWithSchemaV2(id);
  if (!stream) return core::Fail(stream.error());
  return format.Format(out, *stream);
}

core::Status DeleteStream(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  // The confirmation is written only after the delete has succeeded, with the id as given.
  if (auto deleted = api::ControlPlaneClient{controlPlane}.Delete(id); !deleted) return deleted;
  out << fmt::format("Deleted stream {}\n", id);
  return cli::MustWrite(out);
}

core::Status UpdateStream(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const UpdateStreamRequest& request) {
  const api::ControlPlaneClient streams{controlPlane};
  const UpdateStreamRequest* send = &request;
  UpdateStreamRequest merged;
  // The stored stream is read only when the request carries schema changes, so an update of other
  // fields makes a single request.
  if (request.SchemaV2) {
    // Flags name only the schema parts they change; the rest stays as stored.
    auto stored = streams.GetWithSchemaV2(request.Id);
    if (!stored) return core::Fail(stored.error());
    merged = request;
    merged.SchemaV2 = schema::MergeChanges(stored->SchemaV2, request.SchemaV2);
    // send points either at the caller's request or at the merged copy, which lives until the
    // update call below.
    send = &merged;
  }
  auto updated = streams.UpdateWithSchemaV2(*send);
  if (!updated) return core::Fail(updated.error());
  return format.Format(out, *updated);
}

core::Status ClearStream(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id) {
  auto grant = api::ControlPlaneClient{controlPlane}.GetClearToken(id);
  if (!grant) return core::Fail(grant.error());
  if (auto cleared = api::DataPlaneClient{dataPlane}.Clear(id, *grant); !cleared) return cleared;
  out << fmt::format("Cleared stream {}\n", id);
  return cli::MustWrite(out);
}

core::Status Preview(std::ostream& out, std::ostream& err, const appconfig::ClientPtr& controlPlane,
                     const appconfig::ClientPtr& dataPlane, const std::string& id, std::int64_t count, bool verbose) {
  auto grant = api::ControlPlaneClient{controlPlane}.GetPreviewToken(id);
  if (!grant) return core::Fail(grant.error());
  auto preview = api::DataPlaneClient{dataPlane}.Preview(id, *grant);
  if (!preview) return core::Fail(preview.error());

  const auto& results = preview->Results;
  // The number of records written comes from util::EffectiveNumberOfResults, given the requested
  // count and the number of results the preview returned.
  const auto written = util::EffectiveNumberOfResults(count, static_cast<std::int64_t>(results.size()));
  // Standard output carries the records alone, so that it can be piped on.
  std::string line;
  for (std::int64_t i = 0; i < written; ++i) {
    const auto& result = results[static_cast<std::size_t>(i)];
    // The buffer is cleared and reused for each record.
    line.clear();
    const codec::JsonOptions compact{.indent = 0, .escape_html = false};
    // With verbose set, the whole result is encoded; otherwise only its Value.
    auto encoded =
        verbose ? codec::EncodeJsonTo(line, result, compact) : codec::EncodeJsonTo(line, result.Value, compact);
    if (!encoded) return encoded;
    // Each record ends its own line, so a reader can split the output on newlines.
    line += '\n';
    if (auto done = formats::WriteChecked(out, line); !done) return done;
  }
  // With 3 records written this prints "Records received:" padded to 22 columns, then a space and
  // 3.
  return formats::WriteChecked(err, fmt::format("{:<22} {}\n", "Records received:", written));
}

}  // namespace velquarin::v1alpha2::stream
