/*
 * Declares the account records, the single GET operation and a client for it; a 200 JSON answer
 * decodes into AccountInfo, with the subscription nested as its own record.
 */
#pragma once
// The account service: what the control plane knows about one account, above
// all the host name of its data plane.

#include <memory>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"

namespace velquarin::service::v1alpha2::account {

struct Subscription {
  std::string PlanId;
  codec::List<std::string> Capabilities;

  static constexpr auto Codec() {
    return codec::Record("account.Subscription", codec::Field("plan_id", &Subscription::PlanId),
                         codec::Field("capabilities", &Subscription::Capabilities));
  }
};

struct AccountInfo {
  account::Subscription Subscription;
  std::string DeploymentType;
  std::string DataPlaneHostname;

  static constexpr auto Codec() {
    return codec::Record("account.AccountInfo", codec::Field("subscription", &AccountInfo::Subscription),
                         codec::Field("deployment_type", &AccountInfo::DeploymentType),
                         codec::Field("data_plane_hostname", &AccountInfo::DataPlaneHostname));
  }
};

// OpGetInfo below reads its BasePath, so this record must stay defined before it in this header.
inline const Metadata ServiceMetadata{"account", "/v1alpha2/accounts"};

// The "/%s" path takes the account as its one parameter; with Body::None there is no marshaller,
// and the empty Content-Type is not sent.
inline const Operation OpGetInfo =
    NewOperation("GET", ServiceMetadata.BasePath, "/%s", "application/json", "", Body::None);

struct Client {
  // Dereferenced by every call, so it must be set first.
  std::shared_ptr<velquarin::Client> BaseClient;

  [[nodiscard]] core::Result<AccountInfo> GetAccountInfo(const std::string& account) const;
};

}  // namespace velquarin::service::v1alpha2::account
