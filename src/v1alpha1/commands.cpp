#include "v1alpha1/commands.hpp"

namespace velquarin::v1alpha1 {

std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& /*fs*/) {
  std::vector<std::unique_ptr<cli::Command>> commands;
  // Each group is added here, in the order above, as it comes into being.
  return commands;
}

}  // namespace velquarin::v1alpha1
