/*
 * Request and response records for the connection service's external calls, each with a static
 * Codec that names its wire fields. Scan and create requests go to control-plane token calls, and
 * the grant that comes back is what the data plane replays. ScanExternalResourcesResponse and
 * CreateExternalResourcesRequest both hold lists of the same ExternalResource record, so scanned
 * resources can be placed straight into a create request.
 */
#pragma once
// Records of the outside systems a connection reads or writes: scanning their
// resources, creating resources there, and translating type names.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"

namespace velquarin::service::v1alpha2::connection {

// A data type name in the outside system's vocabulary.
using ExternalType = std::string;

// One field of an outside resource. Its Type is a plain string, and its codec field is tagged
// connection.ExternalType through As.
struct ExternalField {
  std::string Name;
  ExternalType Type;

  static constexpr auto Codec() {
    return codec::Record("connection.ExternalField", codec::Field("name", &ExternalField::Name),
                         codec::Field("type", &ExternalField::Type).As("connection.ExternalType"));
  }
  // Defaulted member-wise equality; ExternalResource's own defaulted == needs it to compare its
  // SchemaFields list.
  bool operator==(const ExternalField&) const = default;
};

// Held as std::optional inside ExternalResource, so a resource without a configuration is distinct
// from one whose PrimaryKey list is empty.
struct ExternalResourceConfiguration {
  codec::List<std::string> PrimaryKey;

  static constexpr auto Codec() {
    return codec::Record("connection.ExternalResourceConfiguration",
                         codec::Field("primary_key", &ExternalResourceConfiguration::PrimaryKey));
  }
  bool operator==(const ExternalResourceConfiguration&) const = default;
};

// One resource of an outside system.
struct ExternalResource {
  // Key-value pairs naming the resource in the outside system. CreateExternalResourceResult
  // carries a map of the same shape, which lets a caller pair each result with a requested
  // resource.
  codec::Map<std::string> Specifier;
  codec::List<ExternalField> SchemaFields;
  std::optional<ExternalResourceConfiguration> Configuration;

  static constexpr auto Codec() {
    return codec::Record("connection.ExternalResource", codec::Field("specifier", &ExternalResource::Specifier),
                         codec::Field("schema_fields", &ExternalResource::SchemaFields),
                         codec::Field("configuration", &ExternalResource::Configuration));
  }
  bool operator==(const ExternalResource&) const = default;
};

// Sent to the control-plane scan token call, not to the data plane. Properties and Options are
// both string maps, but only Options carries OmitEmpty in the codec.
struct ScanExternalResourcesRequest {
  std::string Connector;
  codec::Map<std::string> Properties;
  codec::Map<std::string> Options;

  static constexpr auto Codec() {
    return codec::Record("connection.ScanExternalResourcesRequest",
                         codec::Field("connector", &ScanExternalResourcesRequest::Connector),
                         codec::Field("properties", &ScanExternalResourcesRequest::Properties),
                         codec::Field("options", &ScanExternalResourcesRequest::Options).OmitEmpty());
  }
};

struct ScanExternalResourcesResponse {
  codec::List<ExternalResource> ExternalResources;

  static constexpr auto Codec() {
    return codec::Record("connection.ScanExternalResourcesResponse",
                         codec::Field("external_resources", &ScanExternalResourcesResponse::ExternalResources));
  }
};

// Same connector, Properties and Options as the scan request, plus the resources to create, for
// example those taken from a ScanExternalResourcesResponse.
struct CreateExternalResourcesRequest {
  std::string Connector;
  codec::Map<std::string> Properties;
  codec::Map<std::string> Options;
  codec::List<ExternalResource> ExternalResources;

  static constexpr auto Codec() {
    return codec::Record("connection.CreateExternalResourcesRequest",
                         codec::Field("connector", &CreateExternalResourcesRequest::Connector),
                         codec::Field("properties", &CreateExternalResourcesRequest::Properties),
                         codec::Field("options", &CreateExternalResourcesRequest::Options).OmitEmpty(),
                         codec::Field("external_resources", &CreateExternalResourcesRequest::ExternalResources));
  }
};

// The outcome of creating one outside resource; which value means success is
// the caller's to decide.
using CreateExternalResourceResultValue = std::string;

// Result is a free string with no set of allowed values checked in this code, and Message holds
// the text that accompanies it.
struct CreateExternalResourceResult {
  codec::Map<std::string> Specifier;
  CreateExternalResourceResultValue Result;
  std::string Message;

  static constexpr auto Codec() {
    return codec::Record("connection.CreateExternalResourceResult",
                         codec::Field("specifier", &CreateExternalResourceResult::Specifier),
                         codec::Field("result", &CreateExternalResourceResult::Result)
                             .As("connection.CreateExternalResourceResultValue"),
                         codec::Field("message", &CreateExternalResourceResult::Message));
  }
};

struct CreateExternalResourcesResponse {
  codec::List<CreateExternalResourceResult> Results;

  static constexpr auto Codec() {
    return codec::Record("connection.CreateExternalResourcesResponse",
                         codec::Field("results", &CreateExternalResourcesResponse::Results));
  }
};

// Turns outside type names into schema::Type values for the given connector.
// TranslateInternalTypesRequest goes the other way, with the element types of the two lists
// swapped.
struct TranslateExternalTypesRequest {
  std::string Connector;
  codec::List<ExternalType> Types;

  static constexpr auto Codec() {
    return codec::Record("connection.TranslateExternalTypesRequest",
                         codec::Field("connector", &TranslateExternalTypesRequest::Connector),
                         codec::Field("types", &TranslateExternalTypesRequest::Types));
  }
};

struct TranslateExternalTypesResponse {
  codec::List<schema::Type> Types;

  static constexpr auto Codec() {
    // As tags the list with the wire type name []schema.Type, just as the internal response below
    // tags its list []connection.ExternalType.
    return codec::Record("connection.TranslateExternalTypesResponse",
                         codec::Field("types", &TranslateExternalTypesResponse::Types).As("[]schema.Type"));
  }
};

struct TranslateInternalTypesRequest {
  std::string Connector;
  codec::List<schema::Type> Types;

  static constexpr auto Codec() {
    return codec::Record("connection.TranslateInternalTypesRequest",
                         codec::Field("connector", &TranslateInternalTypesRequest::Connector),
                         codec::Field("types", &TranslateInternalTypesRequest::Types));
  }
};

struct TranslateInternalTypesResponse {
  codec::List<ExternalType> Types;

  static constexpr auto Codec() {
    return codec::Record("connection.TranslateInternalTypesResponse",
                         codec::Field("types", &TranslateInternalTypesResponse::Types).As("[]connection.ExternalType"));
  }
};

}  // namespace velquarin::service::v1alpha2::connection
