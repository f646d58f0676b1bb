/*
 * Writes pipeline records in one fixed key order. CanonicalPipeline walks kPipelineKeys, takes
 * each value from the given fields or else from DefaultValue, and drops optional keys whose value
 * counts as empty; input keys outside that list are lost. VersionedPart copies the subset of keys
 * that is kept per version, and UnknownKey checks a request body against an allowed list.
 */
#include "support/platform/pipeline_records.hpp"

#include <algorithm>
#include <array>

namespace velquarin::testing {
namespace {

// A default-constructed time, written wherever something has not happened yet.
const core::Time kZeroTime{};

// kWhenEmpty keys are left out when IsEmpty holds, while kNever keys are always written, null
// included.
enum class Omit { kNever, kWhenEmpty };

struct Key {
  std::string_view name;
  Omit omit;
};

// The pipeline record's keys in order.
constexpr std::array kPipelineKeys = {
    Key{"id", Omit::kNever},
    Key{"version", Omit::kNever},
    Key{"active_version", Omit::kNever},
    Key{"latest_version", Omit::kNever},
    Key{"is_latest", Omit::kNever},
    Key{"name", Omit::kNever},
    Key{"description", Omit::kWhenEmpty},
    Key{"type", Omit::kNever},
    Key{"sql", Omit::kWhenEmpty},
    Key{"job_file_size", Omit::kWhenEmpty},
    Key{"job_arguments", Omit::kWhenEmpty},
    Key{"target_state", Omit::kNever},
    Key{"actual_state", Omit::kNever},
    Key{"requested_tasks", Omit::kNever},
    Key{"actual_tasks", Omit::kNever},
    Key{"requested_task_size", Omit::kNever},
    Key{"actual_task_size", Omit::kNever},
    Key{"create_time", Omit::kNever},
    Key{"last_activated_time", Omit::kNever},
    Key{"last_runtime_error", Omit::kNever},
    Key{"metrics", Omit::kNever},
};

// Only null, "" and numeric zero count as empty. false, [] and {} do not, so an empty
// job_arguments array is still written.
bool IsEmpty(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_number()) return value == 0;
  return false;
}

// These are the defaults of a new stopped SQL pipeline, and any key not listed here (name,
// description, sql, job_arguments, id) gets "". For example, job_file_size defaults to 0, which
// IsEmpty, so it is left out until fields give a nonzero size.
Json DefaultValue(std::string_view key, const core::Time& now) {
  if (key == "version" || key == "latest_version" || key == "requested_tasks") return 1;
  if (key == "is_latest") return true;
  if (key == "type") return kSql;
  if (key == "target_state" || key == "actual_state") return "STOPPED";
  if (key == "actual_tasks" || key == "job_file_size") return 0;
  if (key == "create_time") return now.FormatRFC3339();
  if (key == "last_activated_time") return kZeroTime.FormatRFC3339();
  if (key == "last_runtime_error") return Json{{"message", ""}, {"timestamp", kZeroTime.FormatRFC3339()}};
  if (key == "active_version" || key == "requested_task_size" || key == "actual_task_size" || key == "metrics") {
    return nullptr;
  }
  return "";
}

}  // namespace

const std::set<std::string, std::less<>> kVersionedKeys = {"name", "description",   "type",
                                                           "sql",  "job_file_size", "job_arguments"};

Json CanonicalPipeline(const Json& fields, const core::Time& now) {
  Json pipeline = Json::object();
  for (const auto& key : kPipelineKeys) {
    const std::string name(key.name);
    // A value present in fields wins even when it is null, so an explicit null active_version is
    // kept as null.
    Json value = fields.contains(name) ? fields.at(name) : DefaultValue(key.name, now);
    if (key.omit == Omit::kWhenEmpty && IsEmpty(value)) continue;
    pipeline[name] = std::move(value);
  }
  return pipeline;
}

Json VersionedPart(const Json& pipeline) {
  Json part = Json::object();
  for (const auto& key : kVersionedKeys) {
    if (pipeline.contains(key)) part[key] = pipeline.at(key);
  }
  return part;
}

// Returns the first key, in the order the body's iteration yields them, that is not allowed.
std::optional<std::string> UnknownKey(const Json& body, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : body.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return key;
  }
  return std::nullopt;
}

}  // namespace velquarin::testing
