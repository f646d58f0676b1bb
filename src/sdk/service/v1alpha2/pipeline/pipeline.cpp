/*
 * Lookup and validation helpers for the pipeline records declared in pipeline.hpp.
 */
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace velquarin::service::v1alpha2::pipeline {

core::Result<PipelineType> TypeFromString(std::string_view text) {
  // Only validPipelineTypes is searched, so both "UNKNOWN" and lowercase "sql" fail.
  for (const PipelineType& type : validPipelineTypes) {
    if (type.text == text) return type;
  }
  return core::Failf("unknown pipeline type: {}", text);
}

core::Status CreateSqlPipelineRequest::Validate() const {
  // Problems are collected instead of returning at the first one; for example, an empty name and
  // empty SQL give "name is required, SQL is required".
  std::vector<std::string_view> problems;
  if (Name.empty()) problems.emplace_back("name is required");
  if (Sql.empty()) problems.emplace_back("SQL is required");
  if (problems.empty()) return core::Ok();
  return core::Fail(fmt::format("{}", fmt::join(problems, ", ")));
}

core::Status CreateCustomPipelineRequest::Validate() const {
  if (Name.empty()) return core::Fail("name is required");
  return core::Ok();
}

bool UpdatePipelineRequest::IsEmpty() const {
  // Compares against a default request holding the same Id using the defaulted ==, so any field
  // later added to the struct is covered without touching this method.
  UpdatePipelineRequest idOnly;
  idOnly.Id = Id;
  return *this == idOnly;
}

core::Status UpdatePipelineRequest::Validate() const {
  // SQL conflicts with either custom field, while Name and Description may go with either kind.
  if (!Sql.empty() && (!JobFile.empty() || !JobArguments.empty())) {
    return core::Fail("invalid update request. Both SQL query and custom jar properties were provided");
  }
  if (IsEmpty()) return core::Fail("update request cannot be empty");
  return core::Ok();
}

}  // namespace velquarin::service::v1alpha2::pipeline
