/*
 * Defines the completion subcommand. Its help text is a fixed template with the program's name
 * filled in, its argument completion offers the three shell names, and its run step writes the
 * chosen shell's script for the whole tree, starting from the root. The cli library generates the
 * script; this code only picks which generator to call.
 */
#include "v1alpha2/completion/completion.hpp"

#include <iostream>

#include <fmt/format.h>

namespace velquarin::v1alpha2::completion {
namespace {

// Substituted for each {0} in kLongTemplate; the file names inside the template are written out
// literally.
constexpr std::string_view kProgram = "velquarin";

// {0} is the program's name.
constexpr std::string_view kLongTemplate = R"(To load completions:

Bash:

  1. If necessary, install bash-completion:

    # MacOS
    brew install bash-completion &&
        echo '[ -f $(brew --prefix)/etc/bash_completion ] && . $(brew --prefix)/etc/bash_completion' >> ~/.bash_profile

    # Linux (with 'apt' package manager)
    sudo apt update &&
        sudo apt install bash-completion &&
        echo "source /etc/profile.d/bash_completion.sh" >> ~/.bashrc

  2. Enable completions for all future shell sessions:

    # MacOS
    {0} completion bash > $(brew --prefix)/etc/bash_completion.d/velquarin

    # Linux
    {0} completion bash > /etc/bash_completion.d/velquarin

  3. Start a new shell for this setup to take effect.

Zsh:

  1. Generate shell completions:

    mkdir -p ~/.velquarin/zsh &&
        {0} completion zsh > ~/.velquarin/zsh/_velquarin

  2. Enable completions for all future shell sessions:

    echo 'fpath=(~/.velquarin/zsh $fpath)' >> ~/.zshrc

    # You may skip this if it's in your .zshrc already.
    # Just make sure the fpath update happens first!
    echo "autoload -U compinit; compinit" >> ~/.zshrc

  3. Start a new shell for this setup to take effect.

Fish:

  1.  Enable completions for the current & future shell sessions:

    {0} completion fish > ~/.config/fish/completions/velquarin.fish
)";

}  // namespace

std::unique_ptr<cli::Command> NewCompletionCommand() {
  auto command = std::make_unique<cli::Command>("completion [bash|zsh|fish]");
  command->Short = "Generate shell completion script";
  // fmt::format with one argument fills every {0}, so any literal brace added to the template
  // would have to be doubled.
  command->Long = fmt::format(kLongTemplate, kProgram);
  command->DisableFlagsInUseLine = true;
  // Exactly one argument is allowed, which is what lets args.at(0) in CreateCompletion find an
  // element.
  command->Args = cli::ExactArgs(1);
  command->ValidArgsFunction = completionArgs;
  command->RunE = CreateCompletion;
  return command;
}

cli::Completions completionArgs(cli::Command& /*command*/, const std::vector<std::string>& args,
                                std::string_view /*toComplete*/) {
  cli::Completions completions{.Candidates = {}, .Directive = cli::ShellCompDirective::NoFileComp};
  // Shell names are offered only for the first argument. Once one is given, the list is empty and
  // file completion stays off.
  if (args.empty()) completions.Candidates = {"bash", "zsh", "fish"};
  return completions;
}

core::Status CreateCompletion(cli::Command& command, const std::vector<std::string>& args) {
  // The script covers the root's tree, not just this command.
  const cli::Command& root = command.Root();
  const std::string& shell = args.at(0);
  if (shell == "bash") return cli::GenBashCompletion(root, std::cout);
  if (shell == "zsh") return cli::GenZshCompletion(root, std::cout);
  if (shell == "fish") return cli::GenFishCompletion(root, std::cout);
  // An unknown shell name passes ExactArgs, writes nothing and still succeeds.
  return core::Ok();
}

}  // namespace velquarin::v1alpha2::completion
