#pragma once
// The pipeline service of the fake platform: SQL and custom pipelines with
// numbered versions (every update makes one), activate and deactivate,
// metrics tokens and live metrics, and the job-file token and upload. An
// upload is checked as it arrives, part by part, and its job file hashed,
// never stored.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/platform/resource_service.hpp"

namespace velquarin::testing {

class PipelineService : public ResourceService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/pipelines";

  // What the platform received for a job file.
  struct Upload {
    std::string filename;
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex of the job file's bytes
    std::int64_t version = 0;
  };

  PipelineService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // Adds a pipeline as version 1; keys it lacks get the values of a new
  // stopped SQL pipeline, a missing "id" a generated one. Returns the id.
  std::string Insert(const Json& fields);
  // The job files received for the pipeline, in order.
  [[nodiscard]] std::vector<Upload> Uploads(const std::string& id) const;
  // What the data plane answers for the pipeline's metrics from now on (by
  // default, metrics made up from its state and uptime).
  void SetLiveMetrics(const std::string& id, Json metrics);

 private:
  Reply Create(const Call& call);
  Reply CreateCustom(const Call& call);
  Reply Read(const Call& call) const;
  Reply Update(const Call& call);
  Reply UpdateCustom(const Call& call);
  Reply Delete(const Call& call);
  Reply Activate(const Call& call);
  Reply Deactivate(const Call& call);
  Reply MetricsToken(const Call& call);
  Reply Metrics(const Call& call) const;
  Reply FileUploadToken(const Call& call);
  Reply UploadFile(const Call& call);

  // Locked: a new pipeline from a create body of the given type.
  Reply CreateOfType(const Call& call, const std::string& type);
  // Locked: a new version of the pipeline from an update body.
  Reply NewVersion(const std::string& id, const Json& body, const std::string& type, bool new_job_file);
  // Locked: the pipeline at a version text ("", "latest", "active" or a
  // number); nullopt with the refusal in `refusal`.
  std::optional<Json> AtVersion(const std::string& id, const std::string& version, Reply& refusal) const;

  // The store holds each pipeline at its latest version (what Get gives);
  // these are the keys that differ between versions, version n at index n-1.
  std::map<std::string, std::vector<Json>> versions_;
  std::map<std::string, Json> live_metrics_;
  std::map<std::string, std::vector<Upload>> uploads_;
};

}  // namespace velquarin::testing
