#pragma once
// The account service: GET /v1alpha2/accounts/{account} tells clients where
// the account's data plane is.

#include <mutex>
#include <string>
#include <vector>

#include "support/platform/router.hpp"

namespace velquarin::testing {

struct AccountInfo {
  std::string name;  // "" answers for any account name
  std::string plan_id = "developer";
  std::vector<std::string> capabilities = {"connections", "streams", "pipelines"};
  std::string deployment_type = "shared";
  std::string data_plane_hostname;
};

class AccountService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/accounts";

  AccountService(Clock clock, AccountInfo info);

  void Register(Router& router);
  void SetDataPlaneHostname(std::string hostname);
  [[nodiscard]] std::string DataPlaneHostname() const;

 private:
  Reply Get(const Call& call) const;

  Clock clock_;
  mutable std::mutex mutex_;
  AccountInfo info_;
};

}  // namespace velquarin::testing
