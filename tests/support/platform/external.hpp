#pragma once
// The outside systems that connections read and write, as the fake platform
// knows them: scans of a connector's resources, type names translated into
// and out of the outside systems' vocabularies, and resources created there
// through the data plane. Each data-plane call carries its request inside
// the grant's request text, so a grant serves exactly the request it was
// issued for.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/platform/credentials.hpp"
#include "support/platform/router.hpp"

namespace velquarin::testing {

class ExternalService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/external";

  ExternalService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // What a scan of the connector's outside system finds from now on: the
  // "external_resources" list of the data plane's answer. A connector not set
  // finds nothing.
  void SetScanResult(const std::string& connector, Json resources);
  // Creating the resource that this specifier names fails from now on with
  // the result "FAILURE" and the message.
  void FailResource(const Json& specifier, std::string message);
  // The resources created in the connector's outside system, in creation
  // order: {"specifier", "schema_fields", "configuration"} as requested.
  [[nodiscard]] std::vector<Json> Resources(const std::string& connector) const;

  // Type names translated into and out of the outside systems' vocabularies.
  static const std::map<std::string, std::string>& ExternalToInternalTypes();

 private:
  Reply ScanToken(const Call& call);
  Reply Scan(const Call& call) const;
  Reply TranslateFromExternal(const Call& call) const;
  Reply TranslateToExternal(const Call& call) const;
  Reply CreateToken(const Call& call);
  Reply Create(const Call& call);

  Reply BadRequest(const std::string& message) const;

  Clock clock_;
  DataPlaneGrants& grants_;
  mutable std::mutex mutex_;
  std::map<std::string, Json> scan_results_;            // by connector
  std::map<std::string, std::string> failures_;         // message by specifier text
  std::map<std::string, std::vector<Json>> resources_;  // by connector
};

}  // namespace velquarin::testing
