#include "v1alpha2/util/completion.hpp"

namespace velquarin::v1alpha2::util {

cli::Completions DisableFileCompletion(cli::Command& /*command*/, const std::vector<std::string>& /*args*/,
                                       std::string_view /*toComplete*/) {
  return {.Candidates = {}, .Directive = cli::ShellCompDirective::NoFileComp};
}

}  // namespace velquarin::v1alpha2::util
