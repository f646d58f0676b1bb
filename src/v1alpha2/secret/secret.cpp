/*
 * Assembles the secret group and its six subcommands, each built around its real action.
 */
#include "v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2::secret {

std::unique_ptr<cli::Command> NewSecretCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("secret");
  group->Aliases = {"sec"};
  group->Short = "Manage secrets";

  // One set of standard factories is copied into every subcommand; it includes the data-plane
  // factory that the BothPlanes run of write needs.
  const auto factories = Factories::Standard(fs, env);
  group->AddCommand(NewCreateCommand(CreateSecret, factories));
  group->AddCommand(NewGetCommand(GetSecret, factories));
  group->AddCommand(NewUpdateCommand(UpdateSecret, factories));
  group->AddCommand(NewListCommand(ListSecrets, factories));
  group->AddCommand(NewDeleteCommand(DeleteSecret, factories));
  group->AddCommand(NewWriteSecretCommand(WriteSecret, factories));
  return group;
}

}  // namespace velquarin::v1alpha2::secret
