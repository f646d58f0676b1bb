#include "v1alpha2/commands.hpp"

#include "v1alpha2/connection/connection.hpp"
#include "v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2 {

std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs) {
  std::vector<std::unique_ptr<cli::Command>> commands;
  // config comes first, login after connection, then pipeline, stream,
  // secret and completion.
  commands.push_back(connection::NewConnectionCommand(fs));
  commands.push_back(secret::NewSecretCommand(fs));
  return commands;
}

}  // namespace velquarin::v1alpha2
