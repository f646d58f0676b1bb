/*
 * Pipeline records, each encoded and decoded through its static Codec, plus the validation
 * declared here and defined in pipeline.cpp. Create requests come in an SQL form and a custom-job
 * form. An UpdatePipelineRequest is checked with Validate and then turned by the caller into
 * UpdateSqlPipelineRequest or UpdateCustomPipelineRequest; the latter replaces the local job file
 * path with the UseNewJobFile flag. Activation takes optional start positions per stream and an
 * optional task size.
 */
#pragma once
// Pipelines: an SQL statement, or a custom job file with job arguments, run
// with a task count from a start position. The records as the platform sends
// them and the request bodies the commands build.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "core/time.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/runtime_error.hpp"
#include "sdk/service/v1alpha2/states.hpp"

namespace velquarin::service::v1alpha2::pipeline {

// The kind of a pipeline.
struct PipelineType {
  // Points at a string literal of the constants below. TypeFromString returns copies of those
  // constants, so text never points into the caller's input. Value makes an owned std::string from
  // it.
  std::string_view text;

  [[nodiscard]] std::string Value() const { return std::string(text); }
  bool operator==(const PipelineType&) const = default;
};

inline constexpr PipelineType PipelineTypeSQL{"SQL"};
inline constexpr PipelineType PipelineTypeCustomJar{"CUSTOM_JAR"};
// Not in validPipelineTypes, so TypeFromString never returns it.
inline constexpr PipelineType PipelineTypeUnknown{"UNKNOWN"};
inline constexpr std::array<PipelineType, 2> validPipelineTypes = {PipelineTypeSQL, PipelineTypeCustomJar};

// The type spelled exactly as given (case counts); anything else is the error
// "unknown pipeline type: <text>".
core::Result<PipelineType> TypeFromString(std::string_view text);

// Type stays a plain string rather than a PipelineType; convert it with TypeFromString when the
// kind matters.
struct Pipeline {
  std::string Id;
  std::int64_t Version = 0;
  std::optional<std::int64_t> ActiveVersion;
  std::int64_t LatestVersion = 0;
  bool IsLatest = false;
  std::string Name;
  std::string Description;
  std::string Type;  // "SQL" or "CUSTOM_JAR"
  std::string Sql;
  // Only the job file's size is kept here, not its contents or path.
  std::uint64_t JobFileSize = 0;
  std::string JobArguments;
  TargetObjectState TargetState = TargetObjectStateUnknown;
  ActualObjectState ActualState = ActualObjectStateUnknown;
  // Both task counts are unsigned and tagged As("uint"), the same tag
  // ActivateDeactivatePipelineResponse uses for RequestedTasks.
  std::uint64_t RequestedTasks = 0;
  std::uint64_t ActualTasks = 0;
  std::optional<std::string> RequestedTaskSize;
  std::optional<std::string> ActualTaskSize;
  core::Time CreateTime;
  core::Time LastActivatedTime;
  RuntimeError LastRuntimeError;
  // The member shares its type's name, which is why the type is spelled v1alpha2::Metrics here.
  std::optional<v1alpha2::Metrics> Metrics;

  static constexpr auto Codec() {
    return codec::Record(
        "pipeline.Pipeline", codec::Field("id", &Pipeline::Id), codec::Field("version", &Pipeline::Version),
        codec::Field("active_version", &Pipeline::ActiveVersion),
        codec::Field("latest_version", &Pipeline::LatestVersion), codec::Field("is_latest", &Pipeline::IsLatest),
        codec::Field("name", &Pipeline::Name), codec::Field("description", &Pipeline::Description).OmitEmpty(),
        codec::Field("type", &Pipeline::Type), codec::Field("sql", &Pipeline::Sql).OmitEmpty(),
        codec::Field("job_file_size", &Pipeline::JobFileSize).OmitEmpty(),
        codec::Field("job_arguments", &Pipeline::JobArguments).OmitEmpty(),
        codec::Field("target_state", &Pipeline::TargetState), codec::Field("actual_state", &Pipeline::ActualState),
        codec::Field("requested_tasks", &Pipeline::RequestedTasks).As("uint"),
        codec::Field("actual_tasks", &Pipeline::ActualTasks).As("uint"),
        codec::Field("requested_task_size", &Pipeline::RequestedTaskSize),
        codec::Field("actual_task_size", &Pipeline::ActualTaskSize), codec::Field("create_time", &Pipeline::CreateTime),
        codec::Field("last_activated_time", &Pipeline::LastActivatedTime),
        codec::Field("last_runtime_error", &Pipeline::LastRuntimeError), codec::Field("metrics", &Pipeline::Metrics));
  }
};

// Validate checks Name and Sql only; Description may be empty and carries OmitEmpty in the codec.
struct CreateSqlPipelineRequest {
  std::string Name;
  std::string Description;
  std::string Sql;

  // "name is required" and "SQL is required", whichever apply, joined by ", ".
  [[nodiscard]] core::Status Validate() const;

  static constexpr auto Codec() {
    return codec::Record("pipeline.CreateSqlPipelineRequest", codec::Field("name", &CreateSqlPipelineRequest::Name),
                         codec::Field("description", &CreateSqlPipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &CreateSqlPipelineRequest::Sql));
  }
};

struct CreateCustomPipelineRequest {
  std::string Name;
  std::string Description;
  std::string JobArguments;

  // Only Name is checked, and JobArguments may be empty. The job file itself is not part of this
  // record.
  [[nodiscard]] core::Status Validate() const;

  static constexpr auto Codec() {
    return codec::Record("pipeline.CreateCustomPipelineRequest",
                         codec::Field("name", &CreateCustomPipelineRequest::Name),
                         codec::Field("description", &CreateCustomPipelineRequest::Description).OmitEmpty(),
                         codec::Field("job_arguments", &CreateCustomPipelineRequest::JobArguments).OmitEmpty());
  }
};

// An update as the user states it; the caller turns it into one of the two
// update bodies below.
struct UpdatePipelineRequest {
  // Names the pipeline to update, and it is the one field IsEmpty ignores. Unlike in the two
  // update bodies below, it carries no OmitEmpty.
  std::string Id;
  std::string Name;
  std::string Description;
  std::string Sql;
  std::string JobFile;  // a local path
  std::string JobArguments;

  // Nothing but the id is set.
  [[nodiscard]] bool IsEmpty() const;
  // Rejects SQL given together with JobFile or JobArguments, then rejects a request holding
  // nothing but Id.
  [[nodiscard]] core::Status Validate() const;
  // The defaulted member-wise equality that IsEmpty relies on.
  bool operator==(const UpdatePipelineRequest&) const = default;

  static constexpr auto Codec() {
    return codec::Record("pipeline.UpdatePipelineRequest", codec::Field("id", &UpdatePipelineRequest::Id),
                         codec::Field("name", &UpdatePipelineRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdatePipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &UpdatePipelineRequest::Sql).OmitEmpty(),
                         codec::Field("job_file", &UpdatePipelineRequest::JobFile).OmitEmpty(),
                         codec::Field("job_arguments", &UpdatePipelineRequest::JobArguments).OmitEmpty());
  }
};

// The SQL form of an update body, with the same Id, Name, Description and Sql as
// UpdatePipelineRequest. Every field, Id included, carries OmitEmpty.
struct UpdateSqlPipelineRequest {
  std::string Id;
  std::string Name;
  std::string Description;
  std::string Sql;

  static constexpr auto Codec() {
    return codec::Record("pipeline.UpdateSqlPipelineRequest",
                         codec::Field("id", &UpdateSqlPipelineRequest::Id).OmitEmpty(),
                         codec::Field("name", &UpdateSqlPipelineRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateSqlPipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &UpdateSqlPipelineRequest::Sql).OmitEmpty());
  }
};

struct UpdateCustomPipelineRequest {
  std::string Id;
  std::string Name;
  std::string Description;
  std::string JobArguments;
  // Takes the place of the local JobFile path of UpdatePipelineRequest; the file itself is not
  // part of this record.
  bool UseNewJobFile = false;

  static constexpr auto Codec() {
    return codec::Record("pipeline.UpdateCustomPipelineRequest",
                         codec::Field("id", &UpdateCustomPipelineRequest::Id).OmitEmpty(),
                         codec::Field("name", &UpdateCustomPipelineRequest::Name).OmitEmpty(),
                         codec::Field("description", &UpdateCustomPipelineRequest::Description).OmitEmpty(),
                         codec::Field("job_arguments", &UpdateCustomPipelineRequest::JobArguments).OmitEmpty(),
                         codec::Field("use_new_job_file", &UpdateCustomPipelineRequest::UseNewJobFile).OmitEmpty());
  }
};

// A starting point for one stream. Type and Value are free strings with no check on them in this
// code.
struct StartPosition {
  std::string Type;
  std::string Value;

  static constexpr auto Codec() {
    return codec::Record("pipeline.StartPosition", codec::Field("type", &StartPosition::Type),
                         codec::Field("value", &StartPosition::Value));
  }
};

// Both fields are optional, so a default request names no start positions and no task size.
struct ActivatePipelineRequest {
  std::optional<std::map<std::string, StartPosition>> StartPositions;  // by stream name
  std::optional<std::string> TaskSize;

  static constexpr auto Codec() {
    return codec::Record("pipeline.ActivatePipelineRequest",
                         codec::Field("start_positions", &ActivatePipelineRequest::StartPositions),
                         codec::Field("task_size", &ActivatePipelineRequest::TaskSize));
  }
};

// The reply to activate and deactivate holds only id, version, target state and requested task
// count, not a full Pipeline.
struct ActivateDeactivatePipelineResponse {
  std::string Id;
  std::int64_t Version = 0;
  TargetObjectState TargetState = TargetObjectStateUnknown;
  std::uint64_t RequestedTasks = 0;

  static constexpr auto Codec() {
    return codec::Record(
        "pipeline.ActivateDeactivatePipelineResponse", codec::Field("id", &ActivateDeactivatePipelineResponse::Id),
        codec::Field("version", &ActivateDeactivatePipelineResponse::Version),
        codec::Field("target_state", &ActivateDeactivatePipelineResponse::TargetState),
        codec::Field("requested_tasks", &ActivateDeactivatePipelineResponse::RequestedTasks).As("uint"));
  }
};

struct ListPipelinesResponse {
  std::string NextPageToken;  // empty on the last page
  codec::List<Pipeline> Items;

  static constexpr auto Codec() {
    return codec::Record("pipeline.ListPipelinesResponse",
                         codec::Field("next_page_token", &ListPipelinesResponse::NextPageToken).OmitEmpty(),
                         codec::Field("items", &ListPipelinesResponse::Items));
  }
};

}  // namespace velquarin::service::v1alpha2::pipeline
