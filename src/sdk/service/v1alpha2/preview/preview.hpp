#pragma once
// SQL previews: the control plane issues one data-plane request and two
// tokens; the data plane starts the query with one and hands out pages of
// result records with the other.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/exact_json.hpp"
#include "core/codec/record.hpp"
#include "core/codec/types.hpp"
#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"

namespace velquarin::service::v1alpha2::preview {

struct StartPosition {
  std::string Type;
  std::string Value;

  static constexpr auto Codec() {
    return codec::Record("preview.StartPosition", codec::Field("type", &StartPosition::Type),
                         codec::Field("value", &StartPosition::Value));
  }
};

struct PreviewTokensRequest {
  std::string Sql;
  std::optional<std::map<std::string, StartPosition>> StartPositions;  // by stream name

  static constexpr auto Codec() {
    return codec::Record("preview.PreviewTokensRequest", codec::Field("sql", &PreviewTokensRequest::Sql),
                         codec::Field("start_positions", &PreviewTokensRequest::StartPositions));
  }
};

struct DataPlanePreviewRequestAndTokens {
  std::string DataPlaneRequest;
  std::string GetToken;   // reads pages
  std::string PostToken;  // starts the preview

  static constexpr auto Codec() {
    return codec::Record("preview.DataPlanePreviewRequestAndTokens",
                         codec::Field("data_plane_request", &DataPlanePreviewRequestAndTokens::DataPlaneRequest),
                         codec::Field("get_token", &DataPlanePreviewRequestAndTokens::GetToken),
                         codec::Field("post_token", &DataPlanePreviewRequestAndTokens::PostToken));
  }
};

// One page of result records. Values keep the text they arrived in, so that
// integers keep every digit they were sent with.
struct Preview {
  std::string Id;
  codec::List<codec::Map<codec::ExactJson>> Results;
  std::string NextToken;  // empty when no page follows

  static constexpr auto Codec() {
    return codec::Record("preview.Preview", codec::Field("id", &Preview::Id),
                         codec::Field("results", &Preview::Results).OmitEmpty(),
                         codec::Field("next_token", &Preview::NextToken).OmitEmpty());
  }
};

inline const Metadata ServiceMetadata{"preview", "/v1alpha2/preview"};

// The data-plane records' path is whole by itself and takes no base path.
// clang-format off
inline const Operation OpCreate = NewOperation("POST", "", "/v1alpha2/sql/preview", "application/json", "application/json", Body::Text);
inline const Operation OpRead = NewOperation("GET", "", "/v1alpha2/sql/preview", "application/json", "application/json", Body::Text);
inline const Operation OpCreateTokens = NewOperation("POST", ServiceMetadata.BasePath, "/tokens", "application/json", "application/json", Body::Json);
// clang-format on

struct ControlPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  [[nodiscard]] core::Result<DataPlanePreviewRequestAndTokens> CreateTokens(const PreviewTokensRequest& request) const;
};

struct DataPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // Starts the query: the grant of the request text and the post token.
  [[nodiscard]] core::Result<Preview> Create(const common::DataPlaneRequestAndToken& grant) const;
  // Reads the page that the page token names (empty for the first); the
  // grant's token is the get token, its request text is not sent.
  [[nodiscard]] core::Result<Preview> Get(const common::DataPlaneRequestAndToken& grant,
                                          const std::string& pageToken) const;
};

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client);
std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client);

}  // namespace velquarin::service::v1alpha2::preview
