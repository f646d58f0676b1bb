#include "v1alpha2/stream/list.hpp"

#include <string>

#include "appconfig/options.hpp"
#include "command/pages.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "util/strconv.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/stream/format.hpp"

namespace velquarin::v1alpha2::stream {

List::List(std::ostream& out) : out(&out), format(std::make_shared<PlainStreamListFormat>()) {}

std::shared_ptr<List> NewList(std::ostream& out) { return std::make_shared<List>(out); }

core::Status List::AcceptConfig(const appconfig::ConfigPtr& config) {
  auto client = appconfig::NewControlPlaneClient(*config);
  if (!client) return core::Fail(client.error());
  Client = std::move(*client);
  if (const auto given = config->Flags.find("size"); given != config->Flags.end()) {
    auto size = util::Atoi(given->second);
    if (!size) return core::Fail(size.error());
    Size = *size;
  }
  return core::Ok();
}

core::Status List::Run() {
  const service::v1alpha2::stream::ControlPlaneClient streams{Client};
  return command::FormatEachPage(
      *out, *format, [&](const std::string& pageToken) { return streams.List(Size, pageToken, "basic", ""); });
}

std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env) {
  auto command = NewSubcommand("list", "List streams", {"ls"});
  AddOverrideFlags(*command);
  AddOutputFlag(*command, list->Format(), std::make_shared<PlainStreamListFormat>());
  command->Flags().Int("size", "", List::kDefaultSize, "number of items to fetch at once");
  auto run =
      command::BindCommandRunner(list, {appconfig::WithConfFileSupport(std::move(fs), env),
                                        appconfig::BindFlags({{"profile", appconfig::ToConf("active-profile")}}),
                                        appconfig::BindFlags({{"account", appconfig::ToSessionProfile("account")},
                                                              {"base-url", appconfig::ToSessionProfile("base-url")}})});
  command->RunE = [list, run = std::move(run)](cli::Command& cmd, const std::vector<std::string>& args) {
    list->SetOut(cmd.OutOrStdout());
    return run(cmd, args);
  };
  return command;
}

}  // namespace velquarin::v1alpha2::stream
