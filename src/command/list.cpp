/*
 * The List command object: AcceptConfig derives the client and page size from the run's
 * configuration, and Run passes these to the injected page walker.
 */
#include "command/list.hpp"

#include "command/object_command.hpp"
#include "formats/flag.hpp"
#include "util/strconv.hpp"

namespace velquarin::command {

List::List(std::ostream& out, formats::OutputFormatPtr plain, ListPagesFunc pages)
    : out(out), plain(std::move(plain)), format(this->plain), pages(std::move(pages)) {}

core::Status List::AcceptConfig(const appconfig::ConfigPtr& config) {
  auto client = appconfig::NewControlPlaneClient(*config);
  if (!client) return core::Fail(client.error());
  Client = std::move(*client);
  // Reset on every run, so a run without --size does not keep an earlier value.
  Size = kDefaultListSize;
  if (const auto given = config->Flags.find("size"); given != config->Flags.end()) {
    // Base 10, 64 bits: text such as "abc" or an out-of-range number fails before any request is
    // made.
    auto size = util::ParseInt(given->second, 10, 64);
    if (!size) return core::Fail(size.error());
    Size = *size;
  }
  return core::Ok();
}

core::Status List::Run() { return pages(out, *format, Client, Size); }

void List::AddOutputFlag(cli::Command& command) { formats::AddOutputFlag(command, format, plain); }

std::unique_ptr<cli::Command> NewListCommand(std::string shortHelp, const std::shared_ptr<List>& list,
                                             util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  auto command = NewObjectCommand("list", {"ls"}, std::move(shortHelp), list, std::move(fs), env);
  list->AddOutputFlag(*command);
  command->Flags().Int("size", "", kDefaultListSize, "number of items to fetch at once");
  return command;
}

}  // namespace velquarin::command
