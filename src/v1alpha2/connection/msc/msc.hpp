#pragma once
// The connection document that scan writes and apply reads: a
// connection mapping many streams to many resources of an outside system, and
// the per-connector rules that name one side after the other.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "sdk/service/v1alpha2/connection/external.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"

namespace velquarin::v1alpha2::connection::msc {

using service::v1alpha2::connection::ExternalResourceConfiguration;

// "source" or "sink".
using ConnectionType = std::string;
inline constexpr std::string_view ConnectionTypeSource = "source";
inline constexpr std::string_view ConnectionTypeSink = "sink";

// Exactly "source" or "sink", letter case included.
core::Result<ConnectionType> ConnectionTypeFromString(const std::string& text);

struct TranslatedField {
  std::string Name;
  service::v1alpha2::connection::ExternalType ExternalType;
  service::v1alpha2::schema::Type VelqType;

  static constexpr auto Codec() {
    return codec::Record("msc.TranslatedField", codec::Field("name", &TranslatedField::Name),
                         codec::Field("external_type", &TranslatedField::ExternalType).As("connection.ExternalType"),
                         codec::Field("velquarin_type", &TranslatedField::VelqType).As("schema.Type"));
  }
  bool operator==(const TranslatedField&) const = default;
};

// One stream paired with one outside resource.
struct NamedStreamMapping {
  std::string StreamId;
  std::string StreamName;
  codec::Map<std::string> ExternalResourceSpecifier;
  codec::List<std::optional<TranslatedField>> Fields;
  std::optional<ExternalResourceConfiguration> Configuration;

  static constexpr auto Codec() {
    return codec::Record("msc.NamedStreamMapping", codec::Field("stream_id", &NamedStreamMapping::StreamId).OmitEmpty(),
                         codec::Field("stream_name", &NamedStreamMapping::StreamName),
                         codec::Field("external_resource_specifier", &NamedStreamMapping::ExternalResourceSpecifier),
                         codec::Field("fields", &NamedStreamMapping::Fields),
                         codec::Field("configuration", &NamedStreamMapping::Configuration).OmitEmpty());
  }
  bool operator==(const NamedStreamMapping&) const = default;
};

struct PseudoConnectionSpec {
  std::string Name;
  std::string Description;
  std::string Connector;
  ConnectionType Type;
  codec::List<std::optional<NamedStreamMapping>> StreamMappings;
  codec::Map<std::string> Properties;

  static constexpr auto Codec() {
    return codec::Record("msc.PseudoConnectionSpec", codec::Field("name", &PseudoConnectionSpec::Name),
                         codec::Field("description", &PseudoConnectionSpec::Description).OmitEmpty(),
                         codec::Field("connector", &PseudoConnectionSpec::Connector),
                         codec::Field("type", &PseudoConnectionSpec::Type).As("msc.ConnectionType"),
                         codec::Field("stream_mappings", &PseudoConnectionSpec::StreamMappings).OmitEmpty(),
                         codec::Field("properties", &PseudoConnectionSpec::Properties).OmitEmpty());
  }
  bool operator==(const PseudoConnectionSpec&) const = default;
};

struct PseudoConnection {
  int Version = 0;
  std::string Resource;
  std::optional<PseudoConnectionSpec> Spec;

  static constexpr auto Codec() {
    return codec::Record("msc.PseudoConnection", codec::Field("version", &PseudoConnection::Version),
                         codec::Field("resource", &PseudoConnection::Resource),
                         codec::Field("spec", &PseudoConnection::Spec));
  }
  bool operator==(const PseudoConnection&) const = default;
};

// Version 1 of a "connection" document, without a spec.
PseudoConnection NewPseudoConnection();

// "map[k1:v1 k2:v2]", keys ascending, as messages show a specifier.
std::string SpecifierText(const std::map<std::string, std::string>& specifier);

// Names the stream of a scanned outside resource.
class StreamNameGenerator {
 public:
  virtual ~StreamNameGenerator() = default;
  virtual core::Result<std::string> GenerateStreamName(const std::map<std::string, std::string>& specifier,
                                                       const std::string& prefix) const = 0;
};

// Names the outside resource of a stream.
class ExternalResourceSpecifierGenerator {
 public:
  virtual ~ExternalResourceSpecifierGenerator() = default;
  virtual std::map<std::string, std::string> GenerateResourceSpecifier(const std::string& streamName) const = 0;
};

// "<database>__<table>", with "<prefix>__" in front when there is a prefix.
class MySqlCDCStreamNameGenerator final : public StreamNameGenerator {
 public:
  core::Result<std::string> GenerateStreamName(const std::map<std::string, std::string>& specifier,
                                               const std::string& prefix) const override;
};

// {"snowflake.table": <stream name>}.
class SnowflakeResourceSpecifierGenerator final : public ExternalResourceSpecifierGenerator {
 public:
  std::map<std::string, std::string> GenerateResourceSpecifier(const std::string& streamName) const override;
};

// By connector name; a connector without an entry has no generator.
const std::map<std::string, std::shared_ptr<const StreamNameGenerator>>& StreamNameGeneratorByConnector();
const std::map<std::string, std::shared_ptr<const ExternalResourceSpecifierGenerator>>&
ResourceNameGeneratorByConnector();

}  // namespace velquarin::v1alpha2::connection::msc
