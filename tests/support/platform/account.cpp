/*
 * Fakes the account endpoint. Register routes GET on kBasePath/{account} to Get, which answers
 * with the stored plan, capabilities, deployment type and data-plane hostname. The mutex guards
 * info_, so a test can change the hostname while calls are served.
 */
#include "support/platform/account.hpp"

namespace velquarin::testing {

AccountService::AccountService(Clock clock, AccountInfo info) : clock_(std::move(clock)), info_(std::move(info)) {}

void AccountService::Register(Router& router) {
  router.Add("GET", std::string(kBasePath) + "/{account}", Credential::kAccessToken,
             [this](const Call& call) { return Get(call); });
}

void AccountService::SetDataPlaneHostname(std::string hostname) {
  std::lock_guard lock(mutex_);
  info_.data_plane_hostname = std::move(hostname);
}

std::string AccountService::DataPlaneHostname() const {
  std::lock_guard lock(mutex_);
  return info_.data_plane_hostname;
}

Reply AccountService::Get(const Call& call) const {
  std::lock_guard lock(mutex_);
  // An empty name answers for any account. Otherwise a different name gets a 404 stamped with the
  // clock's time.
  if (!info_.name.empty() && call.params[0] != info_.name) {
    return ErrorReply(404, "account " + call.params[0] + " not found", clock_());
  }
  Json body;
  body["subscription"] = {{"plan_id", info_.plan_id}, {"capabilities", info_.capabilities}};
  body["deployment_type"] = info_.deployment_type;
  body["data_plane_hostname"] = info_.data_plane_hostname;
  return JsonReply(200, body);
}

}  // namespace velquarin::testing
