// What each stream command does with its configuration and when it runs.

#include <fmt/format.h>

#include "command/pages.hpp"
#include "sdk/service/v1alpha1/stream/client.hpp"
#include "v1alpha1/object_command.hpp"
#include "v1alpha1/stream/stream.hpp"

namespace velquarin::v1alpha1::stream {
namespace {

using service::v1alpha1::schema::Field;
using service::v1alpha1::stream::ListStreamsResponse;
using Service = service::v1alpha1::stream::Client;

}  // namespace

// Stops at the first bad entry and returns no fields, even if earlier entries were valid.
core::Result<std::vector<Field>> ParseFields(const std::vector<std::string>& specs) {
  std::vector<Field> fields;
  for (const auto& spec : specs) {
    const auto eq = spec.find('=');
    // Nothing is trimmed; the name or the type may be empty.
    if (eq == std::string::npos || spec.find('=', eq + 1) != std::string::npos) {
      return core::Failf("invalid field specification `{}` - should be name=type", spec);
    }
    // For example, "id=int" gives Name "id" and Type "int", and "=int" gives an empty Name.
    fields.push_back({.Name = spec.substr(0, eq), .Type = spec.substr(eq + 1)});
  }
  return fields;
}

// The client is built first, so a client failure wins over any missing flag. The flags are then
// checked in the order name, type, connection id, field, and the first empty one fails.
core::Status Create::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = BuildClient(*config, Client); !built) return built;
  Name = FlagText(*config, "name");
  Type = FlagText(*config, "type");
  ConnectionId = FlagText(*config, "connection-id");
  Description = FlagText(*config, "description");
  if (Name.empty()) return core::Fail("--name is required");
  if (Type.empty()) return core::Fail("--type is required");
  if (ConnectionId.empty()) return core::Fail("--connection-id is required");
  // Schema is filled by the --field flag bound in stream.cpp, not read from config.
  if (Schema.empty()) return core::Fail("--field is required");
  return core::Ok();
}

// Fields are parsed only here, so a bad --field entry fails after AcceptConfig has passed, but
// before any request is sent.
core::Status Create::Run() {
  auto fields = ParseFields(Schema);
  if (!fields) return core::Fail(fields.error());
  auto created = Service{Client}.Create({.Name = Name,
                                         .Description = Description,
                                         .ConnectionId = ConnectionId,
                                         .Type = Type,
                                         .Schema = std::move(*fields),
                                         .Properties = Properties});
  if (!created) return core::Fail(created.error());
  return format->Format(out, *created);
}

// The lambda fetches one page for the token it is given. FormatEachPage takes the Streams member
// of each response.
core::Status ListStreams(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                         std::int64_t pageSize) {
  const Service streams{client};
  return command::FormatEachPage(
      out, format, [&](const std::string& pageToken) { return streams.List(pageSize, pageToken); },
      &ListStreamsResponse::Streams);
}

core::Status Get::AcceptConfig(const appconfig::ConfigPtr& config) { return ClientAndId(*config, Client, Id); }

core::Status Get::Run() {
  auto stream = Service{Client}.Get(Id);
  if (!stream) return core::Fail(stream.error());
  return format->Format(out, *stream);
}

core::Status DeleteStream(const appconfig::ClientPtr& client, const std::string& id) {
  return Service{client}.Delete(id);
}

core::Status Update::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = ClientAndId(*config, Client, Id); !built) return built;
  // This check runs before any flag is read. It fails when the configuration holds no flags and no
  // property, field or deletion entry was given.
  if (config->Flags.empty() && Properties.empty() && Schema.empty() && DeleteProperties.empty()) {
    return core::Fail("nothing to update");
  }
  Name = FlagText(*config, "name");
  Description = FlagText(*config, "description");
  Type = FlagText(*config, "type");
  ConnectionId = FlagText(*config, "connection-id");
  return core::Ok();
}

core::Status Update::Run() {
  service::v1alpha1::stream::UpdateStreamRequest request{
      .Id = Id, .Name = Name, .Description = Description, .ConnectionId = ConnectionId, .Type = Type};
  // A key both deleted and set ends up set.
  for (const auto& key : DeleteProperties) request.Properties[key] = std::nullopt;
  // These writes come after the nulls and overwrite them.
  for (const auto& [key, value] : Properties) request.Properties[key] = value;
  // Schema is always assigned; with no --field it is an empty list.
  auto fields = ParseFields(Schema);
  if (!fields) return core::Fail(fields.error());
  request.Schema = std::move(*fields);
  auto updated = Service{Client}.Update(request);
  if (!updated) return core::Fail(updated.error());
  return format->Format(out, *updated);
}

}  // namespace velquarin::v1alpha1::stream
