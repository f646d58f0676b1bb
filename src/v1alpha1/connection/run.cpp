// What each connection command does with its configuration and when it runs.

#include "appconfig/clients.hpp"
#include "command/pages.hpp"
#include "sdk/service/v1alpha1/connection/client.hpp"
#include "v1alpha1/connection/connection.hpp"
#include "v1alpha1/connection/properties/registry.hpp"
#include "v1alpha1/object_command.hpp"

namespace velquarin::v1alpha1::connection {
namespace {

using service::v1alpha1::connection::ListConnectionsResponse;
using Service = service::v1alpha1::connection::Client;

}  // namespace

// The client is built before the flags are read, so a bad client setup is reported ahead of a
// missing --name or --type; a flag given as empty text counts as missing.
core::Status Create::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = BuildClient(*config, Client); !built) return built;
  Name = FlagText(*config, "name");
  Type = FlagText(*config, "type");
  Description = FlagText(*config, "description");
  if (Name.empty()) return core::Fail("--name is required");
  if (Type.empty()) return core::Fail("--type is required");
  return core::Ok();
}

core::Status Create::Run() {
  // A fresh registry is built on each run with this command's file system; a type other than
  // "kafka" gets the no-op handler.
  auto handler = properties::BuildHandlerRegistry(fs)->Get(Type);
  if (!handler) return core::Fail(handler.error());
  properties::Properties given;
  for (const auto& [name, value] : Properties) given.emplace(name, value);
  auto handled = (*handler)->HandleCreate(std::move(given));
  if (!handled) return core::Fail(handled.error());

  service::v1alpha1::connection::CreateConnectionRequest request{
      .Name = Name, .Description = Description, .Type = Type};
  for (const auto& [name, value] : *handled) {
    // Entries without a text are dropped here, since a new connection has nothing to remove.
    if (value) request.Properties.emplace(name, *value);
  }
  auto created = Service{Client}.Create(request);
  if (!created) return core::Fail(created.error());
  return format->Format(out, *created);
}

core::Status Get::AcceptConfig(const appconfig::ConfigPtr& config) { return ClientAndId(*config, Client, Id); }

core::Status Get::Run() {
  auto connection = Service{Client}.Get(Id);
  if (!connection) return core::Fail(connection.error());
  return format->Format(out, *connection);
}

core::Status Update::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = ClientAndId(*config, Client, Id); !built) return built;
  // Any flag given, or any property to set or remove, is enough to proceed.
  if (config->Flags.empty() && Properties.empty() && DeleteProperties.empty()) return core::Fail("nothing to update");
  Name = FlagText(*config, "name");
  Description = FlagText(*config, "description");
  return core::Ok();
}

core::Status Update::Run() {
  const Service connections{Client};
  // The stored connection is fetched first: an unknown id fails before any property is checked,
  // and the handler needs it for the TLS certificate rule.
  auto stored = connections.Get(Id);
  if (!stored) return core::Fail(stored.error());
  // The type cannot change here, so the stored one chooses the handler.
  auto handler = properties::BuildHandlerRegistry(fs)->Get(stored->Type);
  if (!handler) return core::Fail(handler.error());
  properties::Properties changes;
  // Removals go in before the values to set, so a name both removed and set ends up set; for
  // example removing x and setting x=1 sends x as "1".
  for (const auto& name : DeleteProperties) changes[name] = std::nullopt;
  for (const auto& [name, value] : Properties) changes[name] = value;
  auto handled = (*handler)->HandleUpdate(*stored, std::move(changes));
  if (!handled) return core::Fail(handled.error());

  // Unlike Create, the removals are sent along with the values, as entries without a text.
  auto updated =
      connections.Update({.Id = Id, .Name = Name, .Description = Description, .Properties = std::move(*handled)});
  if (!updated) return core::Fail(updated.error());
  return format->Format(out, *updated);
}

core::Status DeleteConnection(const appconfig::ClientPtr& client, const std::string& id) {
  return Service{client}.Delete(id);
}

core::Status ListConnections(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                             std::int64_t pageSize) {
  const Service connections{client};
  // The lambda fetches the page for the token it is handed, with the same page size each time.
  return command::FormatEachPage(
      out, format, [&](const std::string& pageToken) { return connections.List(pageSize, pageToken); },
      &ListConnectionsResponse::Connections);
}

}  // namespace velquarin::v1alpha1::connection
