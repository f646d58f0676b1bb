#include "v1alpha1/commands.hpp"

#include "v1alpha1/connection/connection.hpp"

namespace velquarin::v1alpha1 {

std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs) {
  std::vector<std::unique_ptr<cli::Command>> commands;
  // config comes first; login (without a browser launcher) after connection;
  // then pipeline and stream.
  commands.push_back(connection::NewConnectionCommand(fs));
  return commands;
}

}  // namespace velquarin::v1alpha1
