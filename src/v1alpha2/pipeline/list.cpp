#include "v1alpha2/pipeline/list.hpp"

#include <string>

#include "appconfig/options.hpp"
#include "command/pages.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "util/strconv.hpp"
#include "v1alpha2/pipeline/format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

List::List(std::ostream& out) : out(out), format(std::make_shared<PlainPipelineListFormat>()) {}

core::Status List::AcceptConfig(const appconfig::ConfigPtr& config) {
  auto client = appconfig::NewControlPlaneClient(*config);
  if (!client) return core::Fail(client.error());
  Client = std::move(*client);
  Size = 50;
  if (const auto given = config->Flags.find("size"); given != config->Flags.end()) {
    auto size = util::Atoi(given->second);
    if (!size) return core::Fail(size.error());
    Size = *size;
  }
  return core::Ok();
}

core::Status List::Run() {
  const auto pipelines = service::v1alpha2::pipeline::NewControlPlaneClient(Client);
  return command::FormatEachPage(out, *format,
                                 [&](const std::string& pageToken) { return pipelines->List(Size, pageToken); });
}

std::shared_ptr<List> NewList(std::ostream& out) { return std::make_shared<List>(out); }

std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env) {
  auto command = NewSubcommand("list", "List pipelines", {"ls"});
  AddOverrideFlags(*command);
  AddOutputFlag(*command, list->format, std::make_shared<PlainPipelineListFormat>());
  command->Flags().Int("size", "", 50, "number of items to fetch at once");
  command->RunE = command::BindCommandRunner(
      list, {
                appconfig::WithConfFileSupport(std::move(fs), env),
                appconfig::BindFlags({{"profile", appconfig::ToConf("active-profile")}}),
                appconfig::BindFlags({{"account", appconfig::ToSessionProfile("account")},
                                      {"base-url", appconfig::ToSessionProfile("base-url")}}),
            });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
