/*
 * Builds the connection document that scan prints, from either side of a connection. For a source
 * it gets a token from the control plane, scans through the data plane and translates the distinct
 * outside types in one call. It then names each stream from a template or a per-connector
 * generator. For a sink it lists the account's streams under the prefix, translates their distinct
 * field types in one call and derives an outside resource specifier for each stream. The document
 * is formatted only after every mapping is built; NewScanCommand binds the flags into shared
 * ScanState and validates them in a check before the run.
 */
#include "v1alpha2/connection/scan.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "appconfig/flags.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "command/pages.hpp"
#include "formats/flag.hpp"
#include "formats/yaml.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "util/maps.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

namespace api = velquarin::service::v1alpha2;
using Specifier = std::map<std::string, std::string>;
using TypeMap = std::map<std::string, std::string>;

// This is returned by the command's check when connector, type or name is empty.
inline const core::Error ErrScanFieldsRequired = core::Error::Sentinel("name, connector, and type are required");

core::Result<TypeMap> Zip(const std::vector<std::string>& from, const std::vector<std::string>& to,
                          const std::string& context) {
  // Keys come from from and values from to, matching how Translated later looks up each original
  // type. A failure is wrapped with the caller's context.
  auto zipped = util::ZipToMap(from, to);
  if (!zipped) return core::Fail(zipped.error().Wrap(context));
  return zipped;
}

core::Result<std::string> Translated(const TypeMap& translations, const std::string& type) {
  const auto found = translations.find(type);
  // An empty translation counts the same as a missing one.
  if (found == translations.end() || found->second.empty()) return core::Failf("missing translation for type {}", type);
  return found->second;
}

core::Result<std::string> deriveStreamName(const std::string& connector, const Specifier& specifier,
                                           const std::string& prefix) {
  const auto& generators = msc::StreamNameGeneratorByConnector();
  const auto generator = generators.find(connector);
  // Only "mysql-cdc" is registered, so a source scan of any other connector needs a stream name
  // template.
  if (generator == generators.end()) return core::Failf("missing stream name generator for connector [{}]", connector);
  return generator->second->GenerateStreamName(specifier, prefix);
}

core::Result<Specifier> deriveResourceSpecifier(const std::string& connector, const std::string& streamName) {
  const auto& generators = msc::ResourceNameGeneratorByConnector();
  const auto generator = generators.find(connector);
  // Only "snowflake" is registered, so a sink scan of another connector fails as soon as one
  // stream is kept.
  if (generator == generators.end()) {
    return core::Failf("missing resource name generator for connector [{}]", connector);
  }
  return generator->second->GenerateResourceSpecifier(streamName);
}

core::Status scanSource(const api::connection::ControlPlaneClient& connections, const appconfig::ClientPtr& dataPlane,
                        const api::connection::ScanExternalResourcesRequest& request, const std::string& prefix,
                        const std::string& streamNameTemplate, msc::PseudoConnectionSpec& spec) {
  // The token is requested with the whole scan request; only the grant is sent to the data plane.
  auto grant = connections.GetScanExternalResourcesToken(request);
  if (!grant) return core::Fail(grant.error().Wrap("error getting token"));
  auto scanned = api::connection::NewDataPlaneClient(dataPlane)->ScanExternalResources(*grant);
  if (!scanned) return core::Fail(scanned.error().Wrap("error scanning exernal resources"));

  // A std::set removes duplicates and sorts, so each type is translated once. For example, fields
  // typed INT, VARCHAR and INT give ["INT","VARCHAR"].
  std::set<std::string> distinct;
  for (const auto& resource : scanned->ExternalResources) {
    for (const auto& field : resource.SchemaFields) distinct.insert(field.Type);
  }
  const std::vector<std::string> externalTypes(distinct.begin(), distinct.end());
  const std::string context = fmt::format("error translating {} types to Velquarin types", request.Connector);
  auto translated = connections.TranslateExternalTypes({.Connector = request.Connector, .Types = externalTypes});
  if (!translated) return core::Fail(translated.error().Wrap(context));
  auto translations = Zip(externalTypes, translated->Types, context);
  if (!translations) return core::Fail(translations.error());

  for (const auto& resource : scanned->ExternalResources) {
    // A non-empty template takes precedence and the prefix is then ignored, because only the
    // generator receives it.
    auto name = streamNameTemplate.empty() ? deriveStreamName(request.Connector, resource.Specifier, prefix)
                                           : evaluateStreamNameTemplate(streamNameTemplate, resource.Specifier);
    if (!name) return core::Fail(name.error().Wrap("error deriving stream name"));
    msc::NamedStreamMapping mapping;
    mapping.StreamName = std::move(*name);
    mapping.ExternalResourceSpecifier = resource.Specifier;
    // Both containers are marked present before they are filled, including for a resource that has
    // no fields.
    mapping.ExternalResourceSpecifier.MarkPresent();
    mapping.Fields.MarkPresent();
    for (const auto& field : resource.SchemaFields) {
      auto type = Translated(*translations, field.Type);
      if (!type) return core::Fail(type.error().Wrap("error translating field types"));
      // The scanned type is kept as the external type, and its translation becomes the Velquarin
      // type.
      mapping.Fields.push_back(msc::TranslatedField{.Name = field.Name, .ExternalType = field.Type, .VelqType = *type});
    }
    // The configuration comes straight from the scan. Any failure in this loop leaves spec
    // part-filled, and the caller then returns without writing it.
    mapping.Configuration = resource.Configuration;
    spec.StreamMappings.push_back(std::move(mapping));
  }
  return core::Ok();
}

// The fields of a stream that a sink writes, in schema order.
std::vector<std::pair<std::string, std::string>> pickRelevantFields(const api::stream::Stream& stream,
                                                                    bool withMetadata) {
  std::vector<std::pair<std::string, std::string>> fields;  // name, type
  // A stream without a v2 schema yields no fields, but it is still mapped.
  if (!stream.SchemaV2) return fields;
  for (const auto& field : stream.SchemaV2->Fields) {
    // Physical fields are always kept; metadata fields are kept only when asked for, and a field
    // of any other kind is left out.
    if (const auto* physical = std::get_if<api::schema::PhysicalField>(&field)) {
      fields.emplace_back(physical->Name, physical->Type);
    } else if (const auto* metadata = std::get_if<api::schema::MetadataField>(&field); metadata && withMetadata) {
      fields.emplace_back(metadata->Name, metadata->Type);
    }
  }
  return fields;
}

core::Status scanSink(const api::connection::ControlPlaneClient& connections, const appconfig::ClientPtr& controlPlane,
                      const api::connection::ScanExternalResourcesRequest& request, const std::string& prefix,
                      msc::PseudoConnectionSpec& spec) {
  // Streams are read from the control plane directly; the data plane is not used for a sink.
  const api::stream::ControlPlaneClient streams{controlPlane};
  std::vector<api::stream::Stream> kept;
  // Pages hold 100 streams and are filtered on the client. An empty prefix keeps every stream,
  // because any name starts with "".
  auto listed = command::ForEachPage([&](const std::string& token) { return streams.List(100, token, "full", "v2"); },
                                     [&](const auto& page) -> core::Status {
                                       for (const auto& stream : page.Items) {
                                         if (stream.Name.starts_with(prefix)) kept.push_back(stream);
                                       }
                                       return core::Ok();
                                     });
  if (!listed) return core::Fail(listed.error().Wrap("error fetching existing streams"));

  const auto option = request.Options.find("with-metadata-fields");
  // Only the exact text "true" turns metadata fields on; "True" or "1" do not.
  const bool withMetadata = option != request.Options.end() && option->second == "true";
  std::set<std::string> distinct;
  for (const auto& stream : kept) {
    for (const auto& field : pickRelevantFields(stream, withMetadata)) distinct.insert(field.second);
  }
  // As for a source, each distinct type is sent once, sorted.
  const std::vector<std::string> internalTypes(distinct.begin(), distinct.end());
  const std::string context = fmt::format("error translating Velquarin types to {} types", request.Connector);
  auto translated = connections.TranslateInternalTypes({.Connector = request.Connector, .Types = internalTypes});
  if (!translated) return core::Fail(translated.error().Wrap(context));
  auto translations = Zip(internalTypes, translated->Types, context);
  if (!translations) return core::Fail(translations.error());

  for (const auto& stream : kept) {
    // For "snowflake", stream "orders" gives {"snowflake.table":"orders"}.
    auto specifier = deriveResourceSpecifier(request.Connector, stream.Name);
    if (!specifier) return core::Fail(specifier.error().Wrap("error deriving external resource specifier"));
    msc::NamedStreamMapping mapping;
    // A sink mapping carries the stream id as well; a source mapping leaves it empty, and its
    // codec omits it.
    mapping.StreamId = stream.Id;
    mapping.StreamName = stream.Name;
    mapping.ExternalResourceSpecifier = std::move(*specifier);
    mapping.Fields.MarkPresent();
    for (const auto& [name, type] : pickRelevantFields(stream, withMetadata)) {
      auto external = Translated(*translations, type);
      if (!external) return core::Fail(external.error().Wrap("error translating field types"));
      // The direction is the reverse of a source: the original type is the Velquarin type, and its
      // translation is the external type.
      mapping.Fields.push_back(msc::TranslatedField{.Name = name, .ExternalType = *external, .VelqType = type});
    }
    api::connection::ExternalResourceConfiguration configuration;
    // The primary key is copied only when the schema and its constraints exist. Otherwise it stays
    // default, but is still marked present.
    if (stream.SchemaV2 && stream.SchemaV2->Constraints)
      configuration.PrimaryKey = stream.SchemaV2->Constraints->PrimaryKey;
    configuration.PrimaryKey.MarkPresent();
    mapping.Configuration = std::move(configuration);
    spec.StreamMappings.push_back(std::move(mapping));
  }
  return core::Ok();
}

// What scan keeps for one run; lives as long as the command.
struct ScanState {
  // Connector, Properties and Options are filled by the command's flags.
  api::connection::ScanExternalResourcesRequest Request;
  formats::OutputFormatPtr Format;
  // Each string is bound to the flag of the same meaning; the type is parsed from Type by the
  // check.
  std::string Type, Name, Description, StreamPrefix, StreamNameTemplate;
};

}  // namespace

core::Result<std::string> evaluateStreamNameTemplate(const std::string& streamNameTemplate,
                                                     const std::map<std::string, std::string>& specifier) {
  std::string name = streamNameTemplate;
  for (const auto& [key, value] : specifier) {
    // Keys are applied in ascending order, and every occurrence of a placeholder is replaced.
    const std::string placeholder = "{" + key + "}";
    // Searching resumes after the inserted value, so a value that contains its own placeholder is
    // not expanded again.
    for (auto at = name.find(placeholder); at != std::string::npos; at = name.find(placeholder, at + value.size())) {
      name.replace(at, placeholder.size(), value);
    }
  }
  // Any brace left over fails, including one that came from a value. For example,
  // "{database-name}_{table}" with only database-name "shop" leaves "shop_{table}" and fails.
  if (name.find_first_of("{}") != std::string::npos) {
    return core::Failf(
        "templated variable not found in external resource specifier\nTemplate: [{}]\nResource specifier: {}\n", name,
        msc::SpecifierText(specifier));
  }
  return name;
}

core::Status ScanExternalResources(std::ostream& out, formats::OutputFormat& format,
                                   const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                                   const api::connection::ScanExternalResourcesRequest& request,
                                   const std::string& name, const std::string& description,
                                   const msc::ConnectionType& type, const std::string& streamPrefix,
                                   const std::string& streamNameTemplate) {
  // The document is version 1 with resource "connection", and its spec is filled in below.
  msc::PseudoConnection document = msc::NewPseudoConnection();
  document.Spec = msc::PseudoConnectionSpec{};
  auto& spec = *document.Spec;
  spec.Name = name;
  spec.Description = description;
  spec.Connector = request.Connector;
  spec.Type = type;
  // Properties are copied as given; nothing here resolves certificates.
  spec.Properties = request.Properties;

  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  // Any type other than source is scanned as a sink; the check lets only "source" or "sink"
  // through.
  core::Status scanned = type == msc::ConnectionTypeSource
                             ? scanSource(*connections, dataPlane, request, streamPrefix, streamNameTemplate, spec)
                             : scanSink(*connections, controlPlane, request, streamPrefix, spec);
  // On failure nothing is written to out.
  if (!scanned) return scanned;
  return format.Format(out, document);
}

std::unique_ptr<cli::Command> NewScanCommand(ScanImpl action, const Factories& factories) {
  auto command = NewSubcommand("scan", "Scan external resources");
  auto state = std::make_shared<ScanState>();
  // Both maps are marked present before any flag fills them.
  state->Request.Properties.MarkPresent();
  state->Request.Options.MarkPresent();
  AddOverrideFlags(*command);
  // The output defaults to YAML, and the flag accepts only JSON or YAML.
  state->Format = std::make_shared<formats::YAMLFormat>();
  command->Flags().AddFlag(formats::NewOutputFormatFlag(state->Format, {formats::AcceptJSON(), formats::AcceptYAML()}));
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Request.Connector), "connector", "", "connector name (e.g. kafka)");
  flags.AddFlag(command::cobra_flags::NewCreatePropertiesFlag(state->Request.Properties));
  flags.AddFlag(command::cobra_flags::NewOptionsFlag(state->Request.Options));
  flags.Var(cli::NewStringValue(state->Type), "type", "", "connection type (source|sink)");
  flags.Var(cli::NewStringValue(state->Name), "name", "", "connection name");
  flags.Var(cli::NewStringValue(state->Description), "description", "", "connection description");
  // The prefix means different things by type: it is added to source stream names and used to
  // filter streams for a sink.
  flags.Var(cli::NewStringValue(state->StreamPrefix), "stream-prefix", "",
            "if source, prefix to add to stream names.\nif sink, prefix to filter streams by");
  flags.Var(cli::NewStringValue(state->StreamNameTemplate), "stream-name-template", "",
            "template to generate stream names for source connections");
  // A scan may need the data plane, so its base URL can be set.
  appconfig::AddDataPlaneBaseUrlFlag(*command);

  // The type is shared between the check, which parses and stores it, and the run lambda, which
  // reads it.
  auto type = std::make_shared<msc::ConnectionType>();
  auto check = [state, type](const cli::Command&, const std::vector<std::string>&) -> core::Status {
    // Description, prefix and template are optional; the three fields tested here are not.
    if (state->Request.Connector.empty() || state->Type.empty() || state->Name.empty()) {
      return core::Fail(ErrScanFieldsRequired);
    }
    auto parsed = msc::ConnectionTypeFromString(state->Type);
    if (!parsed) return core::Fail(parsed.error());
    *type = std::move(*parsed);
    return core::Ok();
  };
  command->RunE = NewRunFunc(factories, Clients::BothPlanes, std::move(check),
                             [action = std::move(action), state, type](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane,
                                             state->Request, state->Name, state->Description, *type,
                                             state->StreamPrefix, state->StreamNameTemplate);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
