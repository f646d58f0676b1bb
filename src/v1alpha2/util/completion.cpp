/*
 * Returns no candidates together with the directive that stops the shell from offering file names,
 * whatever the command, arguments or prefix.
 */
#include "v1alpha2/util/completion.hpp"

namespace velquarin::v1alpha2::util {

command::cli::Completions DisableFileCompletion(command::cli::Command& /*command*/,
                                                const std::vector<std::string>& /*args*/,
                                                std::string_view /*toComplete*/) {
  return {.Candidates = {}, .Directive = command::cli::ShellCompDirective::NoFileComp};
}

}  // namespace velquarin::v1alpha2::util
