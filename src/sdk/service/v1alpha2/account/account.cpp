/*
 * Fetches one account's information: the account name is the GET's only path parameter, and only a
 * 200 JSON answer is accepted.
 */
#include "sdk/service/v1alpha2/account/account.hpp"

namespace velquarin::service::v1alpha2::account {

core::Result<AccountInfo> Client::GetAccountInfo(const std::string& account) const {
  return Call<AccountInfo>(OpGetInfo, *BaseClient, 200,
                           [&](OperationExecutor& executor) { executor.AddPathParam(account); });
}

}  // namespace velquarin::service::v1alpha2::account
