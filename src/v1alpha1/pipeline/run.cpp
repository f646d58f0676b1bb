// What each pipeline command does with its configuration and when it runs.

#include <fmt/format.h>

#include "cli/must_write.hpp"
#include "command/pages.hpp"
#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha1/pipeline/client.hpp"
#include "util/fs/fs.hpp"
#include "util/terminal.hpp"
#include "v1alpha1/object_command.hpp"
#include "v1alpha1/pipeline/pipeline.hpp"

namespace velquarin::v1alpha1::pipeline {
namespace {

using service::v1alpha1::pipeline::ListPipelinesResponse;

// The SQL argument; "-" reads the whole of standard input, unchanged.
core::Result<std::string> SqlArgument(const std::string& arg, std::istream& in) {
  // Any other text, the empty one included, is the SQL verbatim; a read failure of standard input
  // is returned as the error.
  if (arg != "-") return arg;
  return util::fs::ReadAll(in);
}

}  // namespace

// Client, then --name, then the argument, so each check reports only when the ones before it
// passed; standard input is read here, before Run.
core::Status Create::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = BuildClient(*config, Client); !built) return built;
  Name = FlagText(*config, "name");
  Description = FlagText(*config, "description");
  if (Name.empty()) return core::Fail("--name is required");
  auto arg = OneArg(*config);
  if (!arg) return core::Fail(arg.error());
  auto sql = SqlArgument(*arg, in);
  if (!sql) return core::Fail(sql.error());
  Sql = std::move(*sql);
  return core::Ok();
}

core::Status Create::Run() {
  auto created =
      service::v1alpha1::pipeline::NewClient(Client)->Create({.Name = Name, .Description = Description, .Sql = Sql});
  if (!created) return core::Fail(created.error());
  return format->Format(out, *created);
}

// The argument is read before the client is built, the reverse of Create, so a wrong argument
// count leaves Client empty and is reported first.
core::Status Get::AcceptConfig(const appconfig::ConfigPtr& config) {
  auto arg = OneArg(*config);
  if (!arg) return core::Fail(arg.error());
  Id = std::move(*arg);
  Version = FlagText(*config, "version");
  return BuildClient(*config, Client);
}

core::Status Get::Run() {
  // Guards a Run reached without a client, such as after AcceptConfig failed on the argument.
  if (!Client) return core::Fail(ErrMissingClient);
  auto pipeline = service::v1alpha1::pipeline::NewClient(Client)->Get(Id, Version);
  if (!pipeline) return core::Fail(pipeline.error());
  return format->Format(out, *pipeline);
}

core::Status DeletePipeline(const appconfig::ClientPtr& client, const std::string& id) {
  return service::v1alpha1::pipeline::NewClient(client)->Delete(id);
}

core::Status ListPipelines(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                           std::int64_t pageSize) {
  const auto pipelines = service::v1alpha1::pipeline::NewClient(client);
  return command::FormatEachPage(
      out, format, [&](const std::string& pageToken) { return pipelines->List(pageSize, pageToken); },
      &ListPipelinesResponse::Pipelines);
}

core::Status Update::AcceptConfig(const appconfig::ConfigPtr& config) {
  if (auto built = BuildClient(*config, Client); !built) return built;
  const auto& args = config->Args;
  // A third argument is refused, not dropped: an unquoted SQL statement
  // would otherwise be cut to its first word.
  if (args.empty() || args.size() > 2) return core::Fail(command::ErrWrongNumberOfArgs);
  if (args.size() == 2) {
    auto sql = SqlArgument(args[1], in);
    if (!sql) return core::Fail(sql.error());
    Sql = std::move(*sql);
  }
  // The id is stored only after the SQL was read, so a read failure leaves Id untouched.
  Id = args[0];
  // Refused when no flag is given and the SQL is empty, whether it was missing, given as "" or
  // read as nothing from standard input.
  if (config->Flags.empty() && Sql.empty()) return core::Fail("nothing to update");
  Name = FlagText(*config, "name");
  Description = FlagText(*config, "description");
  return core::Ok();
}

core::Status Update::Run() {
  auto updated = service::v1alpha1::pipeline::NewClient(Client)->Update(
      {.Id = Id, .Name = Name, .Description = Description, .Sql = Sql});
  if (!updated) return core::Fail(updated.error());
  // The id echoed is the one the service returned; the status comes from cli::MustWrite on out.
  out << fmt::format("Updated pipeline \"{}\"\n", util::EscapeControls(updated->Id));
  return cli::MustWrite(out);
}

core::Status Switch::AcceptConfig(const appconfig::ConfigPtr& config) {
  auto arg = OneArg(*config);
  if (!arg) return core::Fail(arg.error());
  Id = std::move(*arg);
  Version = FlagText(*config, "version");
  // Only the exact text "true" sets Force; absence or any other text leaves it false.
  Force = FlagText(*config, "force") == "true";
  return BuildClient(*config, Client);
}

core::Status Switch::Run() {
  if (!Client) return core::Fail(ErrMissingClient);
  const auto pipelines = service::v1alpha1::pipeline::NewClient(Client);
  // The same id, version and force go to whichever call Activates picks.
  auto result = Activates() ? pipelines->Activate(Id, Version, Force) : pipelines->Deactivate(Id, Version, Force);
  if (!result) return core::Fail(result.error());
  using formats::plain::PlainPrinter;
  const PlainPrinter p{out};
  // Header and row both use 10-character id and version columns; for example id "p1" at version 3
  // prints "p1" and "3" each padded to 10 before the target state.
  p.Printf("{} {} {}\n", PlainPrinter::Pad("id", 10), PlainPrinter::Pad("version", 10), "target state");
  p.Printf("{} {:<10} {}\n", PlainPrinter::Cell(result->Id, 10), result->Version,
           PlainPrinter::Cell(String(result->TargetState), 10));
  // The result is whatever status the printer reports after both lines.
  return p.Status();
}

}  // namespace velquarin::v1alpha1::pipeline
