/*
 * Applies a connection document to the platform in a fixed order. The document is checked first,
 * then any connection of the same name is looked up. A source next has one stream per distinct
 * stream name ensured on the control plane, and each mapping gets that stream's id. A sink instead
 * keeps the stream ids the document gives and has its outside resources created on the data plane,
 * with a grant the control plane issues. Last, a create or update request carries the mappings in
 * document order. NewApplyCommand decodes the file into an ApplyState that the check and run steps
 * share.
 */
#include "v1alpha2/connection/apply.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "appconfig/flags.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "command/pages.hpp"
#include "core/codec/codec.hpp"
#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/stream/format.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

namespace api = velquarin::service::v1alpha2;
using StreamRequests = std::map<std::string, api::stream::CreateStreamRequest>;  // by stream name, ascending

const core::Error ErrExternalResourceState =
    core::Error::Sentinel("error ensuring external resource state, check output for details");

// One line of JSON, with "<", ">" and "&" escaped as the platform writes them.
template <class T>
std::string compactJSON(const T& value) {
  // When encoding fails, the error's message text is returned in place of JSON, so the text lands
  // in the surrounding message either way.
  auto text = codec::EncodeJson(value);
  return text ? *text : text.error().message();
}

// What the rest of the run takes for granted: a spec, a known type, and no
// null entries (only a hand-edited document has them).
core::Status checkDocument(const msc::PseudoConnection& document) {
  // The checks run in order: spec, then type, then mappings. Later code dereferences Spec, each
  // mapping and each field without testing them again.
  if (!document.Spec) return core::Fail("invalid connection specification: missing spec");
  const msc::PseudoConnectionSpec& spec = *document.Spec;
  // An unknown type fails with the converter's own error, unchanged.
  if (auto type = msc::ConnectionTypeFromString(spec.Type); !type) return core::Fail(type.error());
  for (std::size_t i = 0; i < spec.StreamMappings.size(); ++i) {
    const auto& mapping = spec.StreamMappings[i];
    if (!mapping) return core::Failf("invalid connection specification: stream_mappings[{}] is null", i);
    for (std::size_t j = 0; j < mapping->Fields.size(); ++j) {
      if (!mapping->Fields[j]) {
        return core::Failf("invalid connection specification: stream_mappings[{}].fields[{}] is null", i, j);
      }
    }
  }
  return core::Ok();
}

// One physical field per translated field, in order; the mapping's primary
// key as the constraint when it has a configuration.
api::schema::SchemaV2 assembleStreamSchema(const msc::NamedStreamMapping& mapping) {
  api::schema::SchemaV2 schema;
  // Fields is marked present even when the mapping has no fields.
  schema.Fields.MarkPresent();
  for (const auto& field : mapping.Fields) {
    schema.Fields.emplace_back(api::schema::PhysicalField{.Name = field->Name, .Type = field->VelqType});
  }
  // Without a configuration, Constraints stays at its default and no primary key is sent.
  if (mapping.Configuration)
    schema.Constraints = api::schema::Constraints{.PrimaryKey = mapping.Configuration->PrimaryKey};
  return schema;
}

// Pairs each field's name with its ExternalType, where the stream schema uses VelqType, and passes
// the mapping's configuration through whole.
api::connection::ExternalResource assembleExternalResourceSchema(const msc::NamedStreamMapping& mapping) {
  api::connection::ExternalResource resource;
  resource.Specifier = mapping.ExternalResourceSpecifier;
  resource.SchemaFields.MarkPresent();
  for (const auto& field : mapping.Fields) {
    resource.SchemaFields.push_back(api::connection::ExternalField{.Name = field->Name, .Type = field->ExternalType});
  }
  resource.Configuration = mapping.Configuration;
  return resource;
}

// The stream each mapping names; a name met again must ask for the very same stream.
core::Result<StreamRequests> determineTargetStreams(const msc::PseudoConnectionSpec& spec) {
  StreamRequests targets;
  for (const auto& mapping : spec.StreamMappings) {
    api::stream::CreateStreamRequest request;
    request.Name = mapping->StreamName;
    request.SchemaV2 = assembleStreamSchema(*mapping);
    // emplace keeps the first request for a name. Two mappings naming "orders" with equal fields
    // collapse into one stream, while a differing field type takes the error path below.
    const auto [earlier, inserted] = targets.emplace(request.Name, request);
    // The whole request is compared, so both the name and the assembled schema must match.
    if (!inserted && !(earlier->second == request)) {
      return core::Failf("encountered two stream mappings with identical stream name, but different schema:\n{}\n{}\n",
                         compactJSON(request), compactJSON(earlier->second));
    }
  }
  return targets;
}

core::Status logStreamStatus(std::ostream& err, const api::stream::EnsureStreamResponse& ensured, bool allowEvolution) {
  // The message depends only on the allowEvolution flag, not on whether the stream actually
  // changed.
  if (ensured.Created) return stream::PlainStreamCreatedFormat{}.Format(err, ensured.Stream);
  const formats::plain::PlainPrinter p{err};
  if (allowEvolution) {
    p.Printf("stream {} existed already, now has all named columns\n", ensured.Stream.Name);
  } else {
    p.Printf("stream {} existed already, no action necessary\n", ensured.Stream.Name);
  }
  // The printer's status is returned so that a failed write to err ends the run.
  return p.Status();
}

// The id of each stream by name, ensured in ascending name order.
core::Result<std::map<std::string, std::string>> ensureStreamsAndCollectIds(std::ostream& err,
                                                                            const appconfig::ClientPtr& controlPlane,
                                                                            const StreamRequests& targets,
                                                                            bool allowEvolution) {
  const api::stream::ControlPlaneClient streams{controlPlane};
  std::map<std::string, std::string> ids;
  for (const auto& [name, request] : targets) {
    // A failure stops the loop. Streams ensured for earlier names stay, and the error names the
    // request that failed.
    auto ensured = streams.EnsureExists2(request, allowEvolution);
    if (!ensured) {
      return core::Fail(
          ensured.error().Rephrase(fmt::format("error ensuring stream existence: {}\nRequested stream: {}",
                                               ensured.error().message(), compactJSON(request))));
    }
    if (auto logged = logStreamStatus(err, *ensured, allowEvolution); !logged) return core::Fail(logged.error());
    // The key is the map's own key, so every stream name in targets has an id once the loop
    // completes.
    ids[name] = ensured->Stream.Id;
  }
  return ids;
}

// Every result on the error writer; then an error when any was not a success.
core::Status logExternalResourceResults(std::ostream& err,
                                        const api::connection::CreateExternalResourcesResponse& response) {
  const formats::plain::PlainPrinter p{err};
  bool failed = false;
  for (const auto& result : response.Results) {
    // Only the exact string "SUCCESS" counts; any other result, including an empty one, marks the
    // run failed.
    if (result.Result == "SUCCESS") {
      p.Printf("Resource already existed or was successfully created: {}\n", compactJSON(result.Specifier));
    } else {
      failed = true;
      p.Printf("error ensuring external resource {}:\n{}\n", compactJSON(result.Specifier), result.Message);
    }
    // Only a write error stops early. A failed resource does not stop the loop, so every result is
    // still printed.
    if (auto written = p.Status(); !written) return written;
  }
  // The sentinel points the user to the messages printed above instead of repeating them.
  if (failed) return core::Fail(ErrExternalResourceState);
  return core::Ok();
}

core::Status ensureExternalResources(std::ostream& err, const api::connection::ControlPlaneClient& connections,
                                     const appconfig::ClientPtr& dataPlane, const msc::PseudoConnectionSpec& spec,
                                     const codec::Map<std::string>& options) {
  api::connection::CreateExternalResourcesRequest request;
  request.Connector = spec.Connector;
  request.Properties = spec.Properties;
  request.Options = options;
  // One resource per mapping in document order; unlike streams, mappings that repeat a name are
  // not merged.
  request.ExternalResources.MarkPresent();
  for (const auto& mapping : spec.StreamMappings) {
    request.ExternalResources.push_back(assembleExternalResourceSchema(*mapping));
  }
  // The control plane turns the request into a grant first, and only that grant goes to the data
  // plane, so a refused grant means nothing is created.
  auto grant = connections.GetCreateExternalResourcesToken(request);
  if (!grant) return core::Fail(grant.error());
  auto created = api::connection::NewDataPlaneClient(dataPlane)->CreateExternalResources(*grant);
  if (!created) return core::Fail(created.error());
  return logExternalResourceResults(err, *created);
}

// The connection of the document's name, looked up on every page; with
// several, the last one listed.
core::Result<std::optional<api::connection::Connection>> findExisting(
    const api::connection::ControlPlaneClient& connections, const std::string& name) {
  std::optional<api::connection::Connection> existing;
  // Pages of 100 are requested until command::ForEachPage stops. The scan continues past a match,
  // so a later connection of that name replaces an earlier one.
  auto listed = command::ForEachPage([&](const std::string& token) { return connections.List(100, token); },
                                     [&](const auto& page) -> core::Status {
                                       for (const auto& connection : page.Items) {
                                         if (connection.Name == name) existing = connection;
                                       }
                                       return core::Ok();
                                     });
  // A listing failure is returned before any stream or resource is touched.
  if (!listed) return core::Fail(listed.error());
  return existing;
}

// The document over the existing connection: its name and description
// unless the document's are empty, its non-empty properties (nothing is
// deleted), the mappings.
api::connection::UpdateConnectionRequest updateRequest(
    const api::connection::Connection& existing, const msc::PseudoConnectionSpec& spec,
    codec::List<std::optional<api::connection::StreamMapping>> mappings) {
  api::connection::UpdateConnectionRequest request;
  request.Id = existing.Id;
  request.Name = spec.Name.empty() ? existing.Name : spec.Name;
  request.Description = spec.Description.empty() ? existing.Description : spec.Description;
  for (const auto& [key, value] : spec.Properties) {
    // request.Properties starts empty, so with properties {a: "x", b: ""} only a is sent.
    if (!value.empty()) request.Properties[key] = value;
  }
  // The mappings replace the existing ones as a whole.
  request.StreamMappings = std::move(mappings);
  return request;
}

// What apply keeps for one run; lives as long as the command.
struct ApplyState {
  msc::PseudoConnection Document;
  codec::Map<std::string> Options;
  // Set by the output flag; the default is the detail layout.
  formats::OutputFormatPtr Format;
};

}  // namespace

core::Status ApplyPseudoConnection(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                                   const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                                   const msc::PseudoConnection& document, const codec::Map<std::string>& options) {
  // The dereferences of document.Spec and of every mapping below rely on this check passing.
  if (auto checked = checkDocument(document); !checked) return checked;
  const msc::PseudoConnectionSpec& spec = *document.Spec;
  const bool source = spec.Type == msc::ConnectionTypeSource;
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  // Looked up before anything is ensured, so a failed lookup leaves the platform untouched.
  auto existing = findExisting(*connections, spec.Name);
  if (!existing) return core::Fail(existing.error());

  StreamRequests targets;
  if (source) {
    // Conflicting schemas for one stream name are caught here, before any stream is ensured.
    auto determined = determineTargetStreams(spec);
    if (!determined) return core::Fail(determined.error().Wrap("error determining target streams"));
    targets = std::move(*determined);
  }

  codec::List<std::optional<api::connection::StreamMapping>> mappings;
  mappings.MarkPresent();
  // One slot per document mapping, filled by index, so the connection's mappings keep document
  // order.
  mappings.resize(spec.StreamMappings.size());
  const auto evolution = options.find("allow-evolution");
  // Only the exact value "true" enables evolution; "True" or "1" leave it off.
  const bool allowEvolution = evolution != options.end() && evolution->second == "true";

  if (source) {
    auto ids = ensureStreamsAndCollectIds(err, controlPlane, targets, allowEvolution);
    if (!ids) return core::Fail(ids.error());
    for (std::size_t i = 0; i < mappings.size(); ++i) {
      const auto& mapping = *spec.StreamMappings[i];
      // Several mappings that name one stream all receive the id of that single ensured stream.
      mappings[i] = api::connection::StreamMapping{.StreamID = ids->at(mapping.StreamName),
                                                   .ExternalResourceSpecifier = mapping.ExternalResourceSpecifier};
    }
  } else {
    for (std::size_t i = 0; i < mappings.size(); ++i) {
      const auto& mapping = *spec.StreamMappings[i];
      mappings[i] = api::connection::StreamMapping{.StreamID = mapping.StreamId,
                                                   .ExternalResourceSpecifier = mapping.ExternalResourceSpecifier};
    }
    // Runs after the mappings are built and before the connection request, so a resource failure
    // means no connection is created or updated.
    if (auto ensured = ensureExternalResources(err, *connections, dataPlane, spec, options); !ensured) return ensured;
  }

  // With no connection of this name, every spec field is sent as written. Otherwise updateRequest
  // merges the document over the existing connection.
  if (!*existing) {
    api::connection::CreateConnectionRequest request;
    request.Name = spec.Name;
    request.Description = spec.Description;
    request.Connector = spec.Connector;
    request.Type = spec.Type;
    request.Properties = spec.Properties;
    request.StreamMappings = std::move(mappings);
    auto created = connections->Create(request);
    if (!created) return core::Fail(created.error());
    return format.Format(out, *created);
  }
  auto updated = connections->Update(updateRequest(**existing, spec, std::move(mappings)));
  // Only the update error is wrapped; a create error is returned as is.
  if (!updated) return core::Fail(updated.error().Wrap("error updating connection"));
  return format.Format(out, *updated);
}

std::unique_ptr<cli::Command> NewApplyCommand(ApplyImpl action, const Factories& factories) {
  auto command = NewSubcommand("apply <connection>",
                               "Apply the provided connection specification generated by the `scan` command");
  // The argument is a file name, so it completes to file names.
  command->ValidArgsFunction = nullptr;
  // Shared by the check and run lambdas: check fills Document, and run reads Document together
  // with the flag-filled Options and Format.
  auto state = std::make_shared<ApplyState>();
  // Options is marked present before any options flag writes into it.
  state->Options.MarkPresent();
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  command->Flags().AddFlag(command::cobra_flags::NewOptionsFlag(state->Options));
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionGetFormat>());

  // The document is read before the configuration, so that a file that
  // cannot be read ends the run first.
  auto check = [state, fs = factories.Fs()](const cli::Command&, const std::vector<std::string>& args) -> core::Status {
    // Exactly one argument is accepted: none and more than one fail with distinct sentinels.
    if (args.empty()) return core::Fail(ErrMissingFileToApply);
    if (args.size() > 1) return core::Fail(ErrTooManyArguments);
    auto file = fs->Open(args[0]);
    if (!file) return core::Fail(file.error());
    auto text = util::fs::ReadAll(**file);
    if (!text) return core::Fail(text.error());
    // Reset before decoding, so no field from an earlier decode of this shared state survives into
    // this one.
    state->Document = msc::PseudoConnection{};
    return codec::DecodeYamlDocument(*text, state->Document);
  };
  command->RunE = NewRunFunc(factories, Clients::BothPlanes, std::move(check),
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), cmd.ErrOrStderr(), *state->Format, run.ControlPlane,
                                             run.DataPlane, state->Document, state->Options);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
