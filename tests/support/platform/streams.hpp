#pragma once
// The stream service of the fake platform: create (plainly, or ensuring a
// stream of that name exists, an evolving one gaining the fields it lacks),
// read, update, delete and list on the control plane, clear and preview
// tokens, and the data plane's clear and preview.

#include <map>
#include <optional>
#include <string>

#include "support/platform/resource_service.hpp"

namespace velquarin::testing {

class StreamService : public ResourceService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/streams";

  StreamService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // Adds a stream; a missing "id" gets a generated one, missing times the
  // clock's. Returns the id.
  std::string Insert(const Json& fields);
  // Adds `count` streams ("stream-0001", ...) with fixed times.
  void Seed(int count);
  // The records the stream's preview hands out from now on, as the JSON text
  // of a list (by default DefaultPreviewRecords(), none after a clear).
  void SetPreviewRecords(const std::string& id, std::string records);
  // How often the stream was cleared.
  [[nodiscard]] int Clears(const std::string& id) const;

 private:
  Reply Create(const Call& call);
  Reply Update(const Call& call);
  Reply Delete(const Call& call);
  Reply ClearToken(const Call& call);
  Reply Clear(const Call& call);
  Reply PreviewToken(const Call& call);
  Reply Preview(const Call& call) const;

  // The id of the stream named so; "" when there is none. Needs the lock.
  [[nodiscard]] std::string FindByName(const std::string& name) const;

  std::map<std::string, std::string> records_;  // by id; absent: the default records
  std::map<std::string, int> clears_;
  int seeded_ = 0;
};

}  // namespace velquarin::testing
