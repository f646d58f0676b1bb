#pragma once
// What the control plane issues for one data-plane call.

#include <cstdint>
#include <string>

#include "core/codec/record.hpp"

namespace velquarin::service::v1alpha2::common {

struct DataPlaneRequestAndToken {
  std::string DataPlaneRequest;  // opaque; sent as the data-plane body unchanged
  std::string Token;             // short-lived; sent as "Bearer " and the token

  static constexpr auto Codec() {
    return codec::Record("common.DataPlaneRequestAndToken",
                         codec::Field("data_plane_request", &DataPlaneRequestAndToken::DataPlaneRequest),
                         codec::Field("token", &DataPlaneRequestAndToken::Token));
  }
};

enum ResourceType : std::int32_t {
  ResourceTypeConnection = 0,
  ResourceTypePipeline = 1,
  ResourceTypeStream = 2,
  ResourceTypeTable = 3,
};

}  // namespace velquarin::service::v1alpha2::common
