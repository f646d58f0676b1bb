// The completion command of the built program, and its scripts loaded by the
// real shells from the places the help text names, completing against the
// built program.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_program.hpp"

namespace velquarin::e2e {
namespace {

using ::testing::IsSupersetOf;
using ::testing::UnorderedElementsAreArray;

const std::string kUsage =
    "Usage:\n"
    "  velquarin completion [bash|zsh|fish]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for completion\n";

TEST(CompletionE2E, HelpShowsTheLongTextAndAUseLineWithoutFlags) {
  const Outcome outcome = RunProgram({.args = {"completion", "--help"}});
  EXPECT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, R"(To load completions:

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
    velquarin completion bash > $(brew --prefix)/etc/bash_completion.d/velquarin

    # Linux
    velquarin completion bash > /etc/bash_completion.d/velquarin

  3. Start a new shell for this setup to take effect.

Zsh:

  1. Generate shell completions:

    mkdir -p ~/.velquarin/zsh &&
        velquarin completion zsh > ~/.velquarin/zsh/_velquarin

  2. Enable completions for all future shell sessions:

    echo 'fpath=(~/.velquarin/zsh $fpath)' >> ~/.zshrc

    # You may skip this if it's in your .zshrc already.
    # Just make sure the fpath update happens first!
    echo "autoload -U compinit; compinit" >> ~/.zshrc

  3. Start a new shell for this setup to take effect.

Fish:

  1.  Enable completions for the current & future shell sessions:

    velquarin completion fish > ~/.config/fish/completions/velquarin.fish

)" + kUsage);
}

TEST(CompletionE2E, TakesExactlyOneArgument) {
  for (const auto& [args, received] :
       std::vector<std::pair<std::vector<std::string>, int>>{{{"completion"}, 0}, {{"completion", "bash", "zsh"}, 2}}) {
    const Outcome outcome = RunProgram({.args = args});
    const std::string error = "Error: accepts 1 arg(s), received " + std::to_string(received) + "\n";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, error + kUsage + "\n");
    EXPECT_EQ(outcome.out, error);
  }
}

TEST(CompletionE2E, EachShellGetsItsScriptAndAnyOtherWordNothing) {
  for (const auto& [shell, opening] :
       std::vector<std::pair<std::string, std::string>>{{"bash", "# bash completion for velquarin\n"},
                                                        {"zsh", "#compdef velquarin\n"},
                                                        {"fish", "# fish completion for velquarin\n"},
                                                        {"powershell", ""}}) {
    const Outcome outcome = RunProgram({.args = {"completion", shell}});
    EXPECT_TRUE(Succeeded(outcome)) << shell;
    EXPECT_EQ(outcome.err, "") << shell;
    EXPECT_TRUE(outcome.out.starts_with(opening)) << shell << ":\n" << outcome.out;
    EXPECT_EQ(outcome.out.empty(), opening.empty()) << shell;
  }
}

TEST(CompletionE2E, FailedWriteEndsTheRunWithStatusOne) {
  const Outcome outcome = RunProgram({.args = {"completion", "bash"}, .stdoutPath = Devices().full});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("no space left on device"), std::string::npos) << outcome.err;
}

// The request the scripts send, answered by the whole program's tree.
TEST(CompletionE2E, RequestAnswersFromTheProgramsTree) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"CompletionsOwnArgument", {"completion", ""}, "bash\nzsh\nfish\n:4\n"},
      {"NothingAfterTheShell", {"completion", "bash", ""}, ":4\n"},
      {"ResourceCommandArgumentsAreNoFiles", {"connection", "get", ""}, ":4\n"},
      {"AliasOfACommandInAGroup", {"config", "profile", "ls"}, "ls\tList profiles\n:4\n"},
      {"ValueOfTheFileFlagMayBeAFile", {"connection", "get", "--file", ""}, ":0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"__complete"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Outcome outcome = RunProgram({.args = args});
    EXPECT_TRUE(Succeeded(outcome)) << c.name;
    EXPECT_EQ(outcome.out, c.answer) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
  }
}

// A home with the program on the search path under its own name, and a few
// files in the working directory that completion must not offer where it
// offers no file names.
class ShellHome {
 public:
  ShellHome() {
    mkdir(scratch_.Path("bin").c_str(), 0700);
    EXPECT_EQ(symlink(VELQUARIN_BINARY, scratch_.Path("bin/velquarin").c_str()), 0);
    mkdir(scratch_.Path("work").c_str(), 0700);
    for (const char* file : {"work/bashrc", "work/zshrc", "work/notes.txt"}) {
      std::ofstream(scratch_.Path(file)) << "x\n";
    }
  }

  // Runs script in shell (its arguments before the script) in the working
  // directory, and returns the candidates it prints, one a line.
  std::vector<std::string> Candidates(const std::vector<std::string>& shell, const std::string& script) {
    const Outcome outcome = Run(shell, script, {});
    EXPECT_TRUE(Succeeded(outcome));
    std::vector<std::string> candidates;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
      line = line.substr(0, line.find('\t'));  // a description follows a tab
      if (!line.empty() && std::find(candidates.begin(), candidates.end(), line) == candidates.end()) {
        candidates.push_back(line);
      }
    }
    return candidates;
  }

  // Runs script in shell (its arguments before the script) in the working
  // directory with args as its positional parameters, everything the shells
  // read from a home or configuration folder kept in this home.
  Outcome Run(const std::vector<std::string>& shell, const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> wrapper = shell;
    wrapper.push_back("cd '" + scratch_.Path("work") + "' && " + script);
    const char* path = std::getenv("PATH");
    return RunProgram({.args = args,
                       .environment = {{"PATH", scratch_.Path("bin") + ":" + (path ? path : "")},
                                       {"HOME", scratch_.Path("")},
                                       {"ZDOTDIR", scratch_.Path("")},
                                       {"XDG_CONFIG_HOME", scratch_.Path(".config")},
                                       {"XDG_DATA_HOME", scratch_.Path(".local/share")},
                                       {"TERM", "xterm"},
                                       {"ASAN_OPTIONS", "detect_leaks=0"}},
                       .wrapper = wrapper});
  }

  [[nodiscard]] std::string Path(const std::string& name) const { return scratch_.Path(name); }

 private:
  ScratchFiles scratch_;
};

struct LineCase {
  std::string name;
  std::string line;  // as typed before the tab
  std::vector<std::string> candidates;
  bool exactly;  // else at least these (other commands may join the tree)
};

const std::vector<LineCase> kLines = {
    {"TopLevelCommands", "velquarin ", {"completion", "config", "connection", "login", "secret"}, false},
    {"GroupThroughItsAlias", "velquarin conn ", {"activate", "deactivate", "delete", "get", "list"}, false},
    {"AliasOfASubcommand", "velquarin conf profile ls", {"ls"}, true},
    {"FlagsOfACommand",
     "velquarin connection get --",
     {"--account", "--base-url", "--conf-file", "--help", "--output", "--profile"},
     true},
    {"CompletionsArgumentAndNoFileNames", "velquarin completion ", {"bash", "fish", "zsh"}, true},
    {"NothingAfterTheShellName", "velquarin completion bash ", {}, true},
    {"ValueOfTheFileFlagIsAFileName", "velquarin connection get --file ", {"bashrc", "notes.txt", "zshrc"}, true},
};

void ExpectCandidates(const LineCase& c, const std::vector<std::string>& got) {
  if (c.exactly) {
    EXPECT_THAT(got, UnorderedElementsAreArray(c.candidates)) << c.name;
  } else {
    EXPECT_THAT(got, IsSupersetOf(c.candidates)) << c.name;
  }
}

// bash: the script sourced in a non-interactive shell, its registered
// function driven the way bash's programmable completion calls it.
TEST(CompletionShellsE2E, BashScriptCompletesEachTypedLine) {
  ShellHome home;
  for (const LineCase& c : kLines) {
    const std::string script = R"(
source <(velquarin completion bash) || exit 1
spec=$(complete -p velquarin) || exit 1
fn=${spec#*-F }; fn=${fn%% *}
read -ra COMP_WORDS <<<"$LINE"
[[ $LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$LINE; COMP_POINT=${#LINE}
COMPREPLY=()
"$fn" velquarin "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}")";
    ExpectCandidates(c, home.Candidates({"bash", "--norc", "--noprofile", "-c"}, "LINE='" + c.line + "'\n" + script));
  }
  // bash splits "--file=no" into "--file", "=" and "no"; only "no" is replaced.
  const std::string split = R"(
source <(velquarin completion bash) || exit 1
COMP_WORDS=(velquarin connection get --file = no); COMP_CWORD=5; COMPREPLY=()
__velquarin_complete velquarin no =
printf '%s\n' "${COMPREPLY[@]}")";
  EXPECT_THAT(home.Candidates({"bash", "--norc", "--noprofile", "-c"}, split), ::testing::ElementsAre("notes.txt"));
}

// bash hands the completion function the words as typed, quotes and all: the
// script reads them as the shell would, and runs none of them.
TEST(CompletionShellsE2E, BashReadsQuotedWordsAsTheShellDoes) {
  struct Case {
    std::string name;
    std::vector<std::string> words;  // COMP_WORDS, the last one being completed
    std::vector<std::string> candidates;
  };
  const std::vector<Case> cases = {
      {"double quotes", {"velquarin", R"("config")", "prof"}, {"profile"}},
      {"single quotes around part of a word", {"velquarin", "'con'fig", "pro"}, {"profile"}},
      {"backslash escapes", {"velquarin", R"(c\onfig)", R"(p\r)"}, {"profile"}},
      {"escapes inside double quotes", {"velquarin", R"("conf\ig")", "prof"}, {}},
      {"ANSI-C quoting", {"velquarin", R"($'con\x66ig')", R"($'\160r')"}, {"profile"}},
      {"the word being completed opens a quote", {"velquarin", "config", R"("pro)"}, {"profile"}},
      {"the program's own name quoted", {R"("velquarin")", "config", "pro"}, {"profile"}},
      {"a value after = in quotes", {"velquarin", "connection", "get", "--file", "=", R"("no)"}, {"notes.txt"}},
      {"command substitution is text", {"velquarin", "$(touch pwned)", "`touch pwned`", ""}, {}},
  };
  ShellHome home;
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.words) {
      std::string quoted;
      for (const char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      words += " '" + quoted + "'";
    }
    const std::string script = "source <(velquarin completion bash) || exit 1\nCOMP_WORDS=(" + words +
                               ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
                               "__velquarin_complete velquarin \"${COMP_WORDS[COMP_CWORD]}\" x\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    EXPECT_THAT(home.Candidates({"bash", "--norc", "--noprofile", "-c"}, script),
                UnorderedElementsAreArray(c.candidates))
        << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(home.Path("work/pwned")));
}

// zsh: the script installed where the help text says, found by compinit
// through the function path, in an interactive zsh on a pseudo-terminal
// (zpty) that gets the line and a tab; compadd is wrapped to record what
// the completion system offers, and the completion system to mark its end.
TEST(CompletionShellsE2E, ZshScriptCompletesEachTypedLine) {
  ShellHome home;
  const std::string driver = R"(
mkdir -p ~/.velquarin/zsh && velquarin completion zsh > ~/.velquarin/zsh/_velquarin || exit 1
zmodload zsh/zpty || exit 1
out=$PWD/../offered
: > $out
zpty z zsh -f -i
zpty -w z "fpath=(~/.velquarin/zsh \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd() { local -a hits; builtin compadd -O hits "$@"; print -rl -- "${hits[@]}" >> '$out'; builtin compadd "$@"; }'
# A mark once the completion system is done with the line.
zpty -w z "autoload +X _main_complete; functions -c _main_complete _recorded_main_complete"
zpty -w z '_main_complete() { _recorded_main_complete "$@"; local st=$?; print -r -- "<done>" >> '$out'; return st; }'
zpty -w z "print -r -- '<ready>' >> $out"
for i in {1..300}; do grep -q '^<ready>$' $out && break; sleep 0.1; done
: > $out
zpty -w -n z "$LINE"$'\t'
for i in {1..300}; do grep -q '^<done>$' $out && break; sleep 0.1; done
grep -q '^<done>$' $out || { print -u2 "zsh never finished completing"; exit 1; }
zpty -d z
grep -v '^<done>$' $out || true)";
  for (const LineCase& c : kLines) {
    ExpectCandidates(c, home.Candidates({"zsh", "-f", "-c"}, "LINE='" + c.line + "'\n" + driver));
  }
  // In "--flag=value" the value is completed as a file name.
  EXPECT_THAT(home.Candidates({"zsh", "-f", "-c"}, "LINE='velquarin connection get --file=no'\n" + driver),
              ::testing::ElementsAre("notes.txt"));
}

// fish: the script installed where the help text says, loaded by fish's own
// autoloading, asked through `complete -C`.
TEST(CompletionShellsE2E, FishScriptCompletesEachTypedLine) {
  ShellHome home;
  for (const LineCase& c : kLines) {
    const std::string script =
        "mkdir -p ~/.config/fish/completions; and velquarin completion fish > "
        "~/.config/fish/completions/velquarin.fish; or exit 1; complete -C '" +
        c.line + "'";
    ExpectCandidates(c, home.Candidates({"fish", "-c"}, script));
  }
  // In "--flag=value" the value is completed as a file name.
  const std::string flagValue =
      "mkdir -p ~/.config/fish/completions; and velquarin completion fish > "
      "~/.config/fish/completions/velquarin.fish; or exit 1; complete -C 'velquarin connection get --file=no'";
  EXPECT_THAT(home.Candidates({"fish", "-c"}, flagValue), ::testing::ElementsAre("--file=notes.txt"));
}

// A whole interactive session: one shell on a pseudo-terminal, the script
// installed as the help text says or sourced, and a Tab after each line
// typed. Every Tab must complete, not only the first one of the shell.
struct Session {
  std::string name;
  std::string shell;
  std::string installed;  // where in the home the script is written, if anywhere
  std::string setup;      // what the shell runs before the first line
  std::string needs;      // a file the setup reads; the case is skipped without it
};

const std::vector<Session> kSessions = {
    {"ZshFunctionPath", "zsh", ".velquarin/zsh/_velquarin",
     "fpath=(~/.velquarin/zsh $fpath)\nautoload -U compinit; compinit\n", ""},
    {"ZshSourced", "zsh", "", "autoload -U compinit; compinit\nsource <(velquarin completion zsh)\n", ""},
    {"ZshEvaluated", "zsh", "", "autoload -U compinit; compinit\neval \"$(velquarin completion zsh)\"\n", ""},
    {"BashCompletionPackage", "bash", ".local/share/bash-completion/completions/velquarin",
     "source /usr/share/bash-completion/bash_completion\n", "/usr/share/bash-completion/bash_completion"},
    {"BashSourced", "bash", "", "source <(velquarin completion bash)\n", ""},
    {"FishCompletionsFolder", "fish", ".config/fish/completions/velquarin.fish", "", ""},
    {"FishSourced", "fish", "", "velquarin completion fish | source\n", ""},
};

void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

struct Tab {
  std::string line;                // typed before the Tab
  std::string after;               // the line the Tab leaves
  std::vector<std::string> shown;  // candidates it lists, none of them in the line
};

// In the order typed in one shell: the second Tab is the one an autoloaded
// zsh function could lose; then a group, an argument, flags, an argument
// completed whole and a word after an alias.
const std::vector<Tab> kTabs = {
    {"velquarin ", "velquarin ", {"completion", "config", "connection", "login", "secret"}},
    {"velquarin conn", "velquarin connection ", {}},
    {"velquarin connection ", "velquarin connection ", {"activate", "deactivate", "delete", "get", "list"}},
    {"velquarin completion ", "velquarin completion ", {"bash", "fish", "zsh"}},
    {"velquarin connection list --",
     "velquarin connection list --",
     {"--account", "--base-url", "--help", "--output", "--profile"}},
    {"velquarin completion z", "velquarin completion zsh ", {}},
    {"velquarin conf prof", "velquarin conf profile ", {}},
};

class CompletionAtEveryTabE2E : public ::testing::TestWithParam<Session> {};

TEST_P(CompletionAtEveryTabE2E, EachTabOfOneShellCompletes) {
  const Session& session = GetParam();
  if (!session.needs.empty() && !std::filesystem::exists(session.needs)) {
    GTEST_SKIP() << session.needs << " is missing";
  }
  ShellHome home;
  if (!session.installed.empty()) {
    const std::filesystem::path file = home.Path(session.installed);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(Succeeded(RunProgram({.args = {"completion", session.shell}, .stdoutPath = file})));
  }
  std::ofstream(home.Path("setup")) << session.setup;

  std::vector<std::string> args = {session.shell, home.Path("setup")};
  for (const Tab& tab : kTabs) {
    args.push_back(tab.line);
    args.emplace_back();
    for (const std::string& word : tab.shown) args.back() += word + " ";
  }
  const Outcome outcome = home.Run({"zsh", "-f", "-c"}, "exec zsh -f '" VELQUARIN_PRESS_TAB "' \"$@\"", args);
  EXPECT_TRUE(Succeeded(outcome));

  std::istringstream report(outcome.out);
  for (const Tab& tab : kTabs) {
    std::string line, screen;
    ASSERT_TRUE(std::getline(report, line) && std::getline(report, screen)) << "no report after: " << tab.line;
    EXPECT_EQ(line, "line\t" + tab.after) << "after: " << tab.line;
    std::vector<std::string> words;
    std::istringstream drawn(screen);
    for (std::string word; drawn >> word;) words.push_back(word);
    EXPECT_THAT(words, IsSupersetOf(tab.shown)) << "after: " << tab.line << "\n" << screen;
    // No file names beside the program's candidates.
    EXPECT_THAT(words, ::testing::Not(::testing::Contains("notes.txt"))) << "after: " << tab.line << "\n" << screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionAtEveryTabE2E, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& info) { return info.param.name; });

}  // namespace
}  // namespace velquarin::e2e
