/*
 * Completion callback that offers no candidates and the NoFileComp directive, so the shell
 * suggests neither values nor files.
 */
#include "command/completion.hpp"

namespace velquarin::command {

cli::Completions DisableFileCompletion(cli::Command& /*command*/, const std::vector<std::string>& /*args*/,
                                       std::string_view /*toComplete*/) {
  return {.Candidates = {}, .Directive = cli::ShellCompDirective::NoFileComp};
}

}  // namespace velquarin::command
