/*
 * Builds the root command, with the build tag as its version, and adds the top-level commands of
 * the one tree that the environment's API version selects. The other tree's builder is never
 * called. A failure while building the selected tree fails the whole root.
 */
#include "root/root.hpp"

#include <string>

#include "diag/diag.hpp"
#include "v1alpha1/commands.hpp"
#include "v1alpha2/commands.hpp"

namespace velquarin::root {

core::Result<std::unique_ptr<cli::Command>> NewRootCommand(const util::fs::FileSystemPtr& fs,
                                                           const appconfig::Environment& env,
                                                           const CommandTrees& trees) {
  auto root = std::make_unique<cli::Command>("velquarin");
  root->Version = std::string(diag::Tag);

  // An empty ApiVersion falls back to v1alpha2. The match is exact, so "V1alpha1" or "v1alpha1 "
  // is an unsupported version.
  const std::string version = env.ApiVersion.empty() ? "v1alpha2" : env.ApiVersion;
  const CommandTree* tree = nullptr;
  if (version == "v1alpha1") {
    tree = &trees.V1alpha1;
  } else if (version == "v1alpha2") {
    tree = &trees.V1alpha2;
  } else {
    return core::Failf("unsupported API version: {}", version);
  }
  // An empty tree function leaves the root with no subcommands instead of failing.
  if (*tree) {
    auto commands = (*tree)(fs, env);
    if (!commands) return core::Fail(commands.error());
    for (auto& command : *commands) root->AddCommand(std::move(command));
  }
  return root;
}

core::Result<std::unique_ptr<cli::Command>> NewRootCommand(const util::fs::FileSystemPtr& fs,
                                                           const appconfig::Environment& env) {
  return NewRootCommand(fs, env, {.V1alpha2 = v1alpha2::Commands, .V1alpha1 = v1alpha1::Commands});
}

}  // namespace velquarin::root
