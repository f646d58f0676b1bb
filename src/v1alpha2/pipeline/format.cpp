#include "v1alpha2/pipeline/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "command/must_write.hpp"
#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "util/pad.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

namespace api = velquarin::service::v1alpha2::pipeline;

// "%-10s %-24s %-29s\n", padded by code points.
std::string TableLine(std::string_view id, std::string_view name, std::string_view createTime) {
  return fmt::format("{} {} {}\n", util::PadRight(id, 10), util::PadRight(name, 24), util::PadRight(createTime, 29));
}

// Writes the text; a failed write ends the run.
core::Status Write(std::ostream& w, std::string_view text) {
  w << text;
  command::MustWrite(w);
  return core::Ok();
}

}  // namespace

core::Status PlainPipelineGetFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const api::Pipeline* p = record.As<api::Pipeline>();
  if (p == nullptr) return core::Fail(ErrWrongType);
  const formats::plain::PlainPrinter printer{w};

  printer.Name(p->Name);
  printer.String("id", p->Id);
  printer.String("type", p->Type);
  printer.Int("version", p->Version);
  printer.IntPtr("active version", p->ActiveVersion);
  printer.Int("latest version", p->LatestVersion);
  printer.Bool("is latest", p->IsLatest);
  printer.TargetState("target state", p->TargetState);
  printer.ActualState("actual state", p->ActualState);
  printer.Int("requested tasks", p->RequestedTasks);
  printer.Int("actual tasks", p->ActualTasks);
  printer.StringPtr("requested task size", p->RequestedTaskSize);
  printer.StringPtr("actual task size", p->ActualTaskSize);
  printer.String("description", p->Description);
  printer.Time("create time", p->CreateTime);
  printer.Time("last activated time", p->LastActivatedTime);
  printer.RuntimeError("last runtime error", p->LastRuntimeError);
  printer.PipelineMetrics(p->Metrics);
  if (p->Type == api::PipelineTypeSQL.Value()) {
    printer.Printf("\n  {}\n", p->Sql);
  } else if (p->Type == api::PipelineTypeCustomJar.Value()) {
    printer.String("job arguments", p->JobArguments);
    printer.Int("job file size", p->JobFileSize);
  }
  return core::Ok();
}

core::Status PlainPipelineListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const api::Pipeline* p = record.As<api::Pipeline>();
  if (p == nullptr) return core::Fail(ErrWrongType);
  if (count == 0) Write(w, TableLine("id", "name", "create time"));
  ++count;
  return Write(w, TableLine(p->Id, p->Name, p->CreateTime.FormatRFC3339()));
}

core::Status PlainPipelineActivatedDeactivatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const auto* r = record.As<api::ActivateDeactivatePipelineResponse>();
  if (r == nullptr) return core::Fail(ErrWrongType);
  return Write(w, fmt::format("{} {} {}\n{} {:<10} {}\n", util::PadRight("id", 10), util::PadRight("version", 10),
                              util::PadRight("target state", 10), util::PadRight(r->Id, 10), r->Version,
                              util::PadRight(service::v1alpha2::String(r->TargetState), 10)));
}

core::Status PlainPipelineCreatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const api::Pipeline* p = record.As<api::Pipeline>();
  if (p == nullptr) return core::Fail(ErrWrongType);
  return Write(w, fmt::format("Created pipeline {} ({})\n", p->Name, p->Id));
}

core::Status PlainPipelineUpdatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const api::Pipeline* p = record.As<api::Pipeline>();
  if (p == nullptr) return core::Fail(ErrWrongType);
  return Write(w, fmt::format("Updated pipeline \"{}\"\n", p->Id));
}

}  // namespace velquarin::v1alpha2::pipeline
