/*
 * Declares the pipeline records of the legacy API and the JSON key of each field. Pipeline is one
 * version of a pipeline as the service returns it, with both a target and an actual state. The
 * create and update requests are sent as bodies, and the update leaves out every empty field. The
 * list response carries one page, and the activate and deactivate response echoes id, version and
 * target state.
 */
#pragma once
// Pipeline records of the legacy API.

#include <cstdint>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha1/pipeline/states.hpp"

namespace velquarin::service::v1alpha1::pipeline {

struct Pipeline {
  std::string Id{};
  // The version this record describes; Get can ask for one by number through its version
  // parameter.
  std::int64_t Version = 0;
  bool IsLatest = false;
  std::string Name{};
  std::string Description{};
  std::string Sql{};
  // Both states start as their Unknown value, which a decoded record keeps when the body lacks the
  // key.
  TargetPipelineState TargetState = TargetPipelineStateUnknown;
  ActualPipelineState ActualState = ActualPipelineStateUnknown;
  // Only a creation time; unlike Connection, there is no update time.
  core::Time CreateTime{};

  static constexpr auto Codec() {
    return codec::Record(
        "pipeline.Pipeline", codec::Field("id", &Pipeline::Id), codec::Field("version", &Pipeline::Version),
        codec::Field("is_latest", &Pipeline::IsLatest), codec::Field("name", &Pipeline::Name),
        codec::Field("description", &Pipeline::Description).OmitEmpty(), codec::Field("sql", &Pipeline::Sql),
        codec::Field("target_state", &Pipeline::TargetState), codec::Field("actual_state", &Pipeline::ActualState),
        codec::Field("create_time", &Pipeline::CreateTime));
  }
};

struct CreatePipelineRequest {
  std::string Name{};
  std::string Description{};
  // Name and Sql are always encoded; Description only when not empty.
  std::string Sql{};

  static constexpr auto Codec() {
    return codec::Record("pipeline.CreatePipelineRequest", codec::Field("name", &CreatePipelineRequest::Name),
                         codec::Field("description", &CreatePipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &CreatePipelineRequest::Sql));
  }
};

struct UpdatePipelineRequest {
  // Always encoded and also used as the PATCH path id by Client::Update. The other fields are left
  // out when empty, so an empty text can never be sent to clear one.
  std::string Id{};
  std::string Name{};
  std::string Description{};
  std::string Sql{};

  static constexpr auto Codec() {
    return codec::Record("pipeline.UpdatePipelineRequest", codec::Field("id", &UpdatePipelineRequest::Id),
                         codec::Field("name", &UpdatePipelineRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdatePipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &UpdatePipelineRequest::Sql).OmitEmpty());
  }
};

struct ListPipelinesResponse {
  std::string NextPageToken{};
  // Always encoded, even as an empty list, while the page token is left out when empty.
  codec::List<Pipeline> Pipelines{};

  static constexpr auto Codec() {
    return codec::Record("pipeline.ListPipelinesResponse",
                         codec::Field("next_page_token", &ListPipelinesResponse::NextPageToken).OmitEmpty(),
                         codec::Field("pipelines", &ListPipelinesResponse::Pipelines));
  }
};

struct ActivateDeactivatePipelineResponse {
  std::string Id{};
  std::int64_t Version = 0;
  // Shared by Activate and Deactivate; without target_state in the body it stays Unknown.
  TargetPipelineState TargetState = TargetPipelineStateUnknown;

  static constexpr auto Codec() {
    return codec::Record("pipeline.ActivateDeactivatePipelineResponse",
                         codec::Field("id", &ActivateDeactivatePipelineResponse::Id),
                         codec::Field("version", &ActivateDeactivatePipelineResponse::Version),
                         codec::Field("target_state", &ActivateDeactivatePipelineResponse::TargetState));
  }
};

}  // namespace velquarin::service::v1alpha1::pipeline
