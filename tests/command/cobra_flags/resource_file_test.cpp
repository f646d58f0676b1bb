/*
 * Checks the `--file` flag that `AcceptExistingResource` and `AcceptNewResource` add to a command.
 * Each occurrence of the flag reads a YAML or JSON file through the given file system into the
 * command's resource, in command-line order with the other flags. `Tree` builds a root with `get`,
 * which takes its id from the first argument or from the files, and `create`, which ignores its
 * arguments. Every case builds a fresh `Tree`, because a run leaves its values in the Tree's
 * structs. The tests cover the id rules and their error values, the order of writes, reading
 * through the operating system, and hiding the flag from help.
 */
#include "command/cobra_flags/resource_file.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/case_name.hpp"

#include "cli/command.hpp"
#include "command/cobra_flags/string_to_string.hpp"
#include "support/memory_fs.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::command::cobra_flags {
namespace {

using cli::Command;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// A resource acted on by id; the other fields show what a file filled in.
struct Thing {
  std::string Id;
  std::string Name;
  codec::Map<std::string> Properties;
  codec::List<std::string> Tags;

  // The field keys are the names a file uses, so `id: abc` in a file fills `Id` and `tags: [f1]`
  // fills `Tags`.
  static constexpr auto Codec() {
    return codec::Record("test.Thing", codec::Field("id", &Thing::Id), codec::Field("name", &Thing::Name),
                         codec::Field("properties", &Thing::Properties), codec::Field("tags", &Thing::Tags));
  }
};

// A create request has no id of its own.
struct CreateThingRequest {
  std::string Name;
  codec::Map<std::string> Properties;
  codec::List<std::string> Tags;

  static constexpr auto Codec() {
    return codec::Record("test.CreateThingRequest", codec::Field("name", &CreateThingRequest::Name),
                         codec::Field("properties", &CreateThingRequest::Properties),
                         codec::Field("tags", &CreateThingRequest::Tags));
  }
};

// Each entry is written into the in-memory file system by `Tree`. `list.yaml` holds a top-level
// sequence and `badtags.yaml` gives `tags` a scalar, so both fail to decode into a resource; `-`
// is an ordinary file name.
const std::map<std::string, std::string> kFiles{
    {"id.yaml", "id: abc\nname: from-file\n"},
    {"id.json", R"({"id": "abc", "tags": ["j1", "j2"]})"},
    {"other.yaml", "id: xyz\nname: other\n"},
    {"noid.yaml", "name: no-id\nproperties:\n  b: from-file\n  c: \"3\"\ntags: [f1]\n"},
    {"empty.yaml", ""},
    {"list.yaml", "- a\n- b\n"},
    {"badtags.yaml", "tags: abc\n"},
    {"-", "id: dash\n"},
};

// thing get <id> and thing create, each with --name and --prop beside --file.
struct Tree {
  // The commands' file flags hold this same pointer, so the test can add files before a run and
  // read back afterwards which paths were read.
  std::shared_ptr<velquarin::testing::MemoryFs> fs = std::make_shared<velquarin::testing::MemoryFs>();
  std::unique_ptr<Command> root = std::make_unique<Command>("velquarin");
  Command* get = nullptr;
  Command* create = nullptr;
  Thing thing;
  CreateThingRequest request;
  // Left empty unless `RunE` ran, which lets a case tell a run that stopped in flag parsing or the
  // args check from one that went ahead.
  std::optional<std::vector<std::string>> ranWith;
  std::ostringstream out, err;

  Tree() {
    // Files go in before any command is built, so every flag added below reads the same content.
    for (const auto& [path, content] : kFiles) fs->Write(path, content);
    root->SetOut(out);
    root->SetErr(err);

    auto getCommand = std::make_unique<Command>("get <id>");
    // The callback writes the chosen id into `thing`, the same struct the files fill, so a case
    // can check the id next to the name a file left.
    getCommand->Args = AcceptExistingResource(*getCommand, fs, thing, [this](const std::string& id) { thing.Id = id; });
    // `--name` and `--prop` write into the same fields a file fills, which is what lets the order
    // tests see the later writer win.
    getCommand->Flags().Var(cli::NewStringValue(thing.Name), "name", "", "thing name");
    getCommand->Flags().AddFlag(NewCreatePropertiesFlag(thing.Properties));
    getCommand->RunE = Recorder();
    // The pointer is kept so tests can reach this command's flags and usage text after ownership
    // has passed to `root`.
    get = &root->AddCommand(std::move(getCommand));

    auto createCommand = std::make_unique<Command>("create");
    // The return value is not assigned to `Args`, so `create` accepts any arguments, as the test
    // at 308 relies on.
    AcceptNewResource(*createCommand, fs, request);
    createCommand->Flags().Var(cli::NewStringValue(request.Name), "name", "", "thing name");
    createCommand->Flags().AddFlag(NewCreatePropertiesFlag(request.Properties));
    createCommand->RunE = Recorder();
    create = &root->AddCommand(std::move(createCommand));
  }

  cli::RunFunc Recorder() {
    return [this](Command&, const std::vector<std::string>& args) {
      ranWith = args;
      return core::Ok();
    };
  }

  // The first word of `line` picks the subcommand under `root`.
  core::Status Run(const std::vector<std::string>& line) { return root->Execute(line); }
};

struct IdCase {
  std::vector<std::string> line;
  std::string id;     // the id the command acts on
  std::string name;   // what --name and the files left in the record
  std::string error;  // "" when the run goes ahead
};

// gtest prints a parameter with this overload, so a failing case shows its command line.
void PrintTo(const IdCase& c, std::ostream* os) {
  for (const std::string& word : c.line) *os << word << ' ';
}

class ExistingResourceIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ExistingResourceIdTest, TakesTheIdFromTheArgumentOrTheFiles) {
  const IdCase& c = GetParam();
  Tree tree;
  auto result = tree.Run(c.line);
  if (c.error.empty()) {
    // On failure this prints the message of the unexpected error.
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(tree.ranWith.has_value());
    EXPECT_EQ(tree.thing.Id, c.id);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_FALSE(tree.ranWith.has_value());
    // A failure is echoed on `err` as `Error: `, the message, a newline, then the command's usage
    // and a final newline.
    EXPECT_EQ(tree.err.str(), "Error: " + c.error + "\n" + tree.get->UsageString() + "\n");
  }
  // The name is checked on both paths: a file read before the failure keeps the name it wrote.
  EXPECT_EQ(tree.thing.Name, c.name);
}

// Example: for `get -f id.yaml -f other.yaml`, the first file sets id `abc` and name `from-file`.
// The second file names `xyz`, so its flag value fails with the multiple-ids message wrapped in
// the flag's "invalid argument" text. The first file's id and name stay in place and `RunE` is
// never reached.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistingResourceIdTest,
    ::testing::Values(
        IdCase{{"get", "-f", "id.yaml"}, "abc", "from-file", ""}, IdCase{{"get", "--file=id.json"}, "abc", "", ""},
        IdCase{{"get", "abc"}, "abc", "", ""}, IdCase{{"get", "abc", "-f", "id.yaml"}, "abc", "from-file", ""},
        IdCase{{"get", "xyz", "-f", "id.yaml"}, "", "from-file", "only one resource id may be provided"},
        IdCase{{"get"}, "", "", "no resource id given"},
        IdCase{{"get", "-f", "noid.yaml"}, "", "no-id", "no resource id given"},
        IdCase{{"get", "-f", "empty.yaml"}, "", "", "no resource id given"},
        // A file without an id lets the argument name the resource.
        IdCase{{"get", "-f", "noid.yaml", "abc"}, "abc", "no-id", ""},
        IdCase{{"get", "-f", "empty.yaml", "abc"}, "abc", "", ""},
        // Files agree when at most one id is named.
        IdCase{{"get", "-f", "id.yaml", "-f", "id.yaml"}, "abc", "from-file", ""},
        IdCase{{"get", "-f", "noid.yaml", "-f", "id.yaml"}, "abc", "from-file", ""},
        IdCase{{"get", "-f", "id.yaml", "-f", "noid.yaml"}, "abc", "no-id", ""},
        IdCase{{"get", "-f", "id.json", "-f", "id.yaml", "abc"}, "abc", "from-file", ""},
        // The second id fails at its file: that file changes nothing.
        IdCase{{"get", "-f", "id.yaml", "-f", "other.yaml"},
               "abc",
               "from-file",
               "invalid argument \"other.yaml\" for \"-f, --file\" flag: only one resource id may be provided"},
        IdCase{{"get", "-f", "id.yaml", "-f", "other.yaml", "abc"},
               "abc",
               "from-file",
               "invalid argument \"other.yaml\" for \"-f, --file\" flag: only one resource id may be provided"},
        // Arguments after the first are not looked at.
        IdCase{{"get", "abc", "def"}, "abc", "", ""},
        // "-" is a file name, not standard input.
        IdCase{{"get", "-f", "-"}, "dash", "", ""},
        IdCase{{"get", "-f", "missing.yaml", "abc"},
               "",
               "",
               "invalid argument \"missing.yaml\" for \"-f, --file\" flag: open missing.yaml: no such file or "
               "directory"},
        IdCase{{"get", "-f", "list.yaml", "abc"},
               "",
               "",
               "invalid argument \"list.yaml\" for \"-f, --file\" flag: yaml: unmarshal errors:\n  line 1: cannot "
               "unmarshal !!seq into cobra_flags.Resource"},
        IdCase{{"get", "abc", "-f", "badtags.yaml"},
               "",
               "",
               "invalid argument \"badtags.yaml\" for \"-f, --file\" flag: yaml: unmarshal errors:\n  line 1: cannot "
               "unmarshal !!str `abc` into []string"}),
    velquarin::testing::NameByLine());

// `Is` must still find the named error when the flag parser has wrapped it in its "invalid
// argument" text, and also when the args check raises it directly.
TEST(ResourceFileFlagTest, ErrorsStayTheNamedValues) {
  Tree viaFlag;
  auto twoIds = viaFlag.Run({"get", "-f", "id.yaml", "-f", "other.yaml"});
  ASSERT_FALSE(twoIds);
  EXPECT_TRUE(twoIds.error().Is(ErrMultipleResourceIds));

  Tree viaCheck;
  auto differ = viaCheck.Run({"get", "xyz", "-f", "id.yaml"});
  ASSERT_FALSE(differ);
  EXPECT_TRUE(differ.error().Is(ErrMultipleResourceIds));

  Tree none;
  auto missing = none.Run({"get"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(ErrResourceIdMissing));
  // A missing id must not match the multiple-ids value.
  EXPECT_FALSE(missing.error().Is(ErrMultipleResourceIds));
}

// Example for the third case: `--name x` and `--prop a=1`, `b=1` are applied first. `noid.yaml`
// then sets the name to `no-id`, overwrites `b`, adds `c=3` and sets the tags to `f1`. The later
// `--prop c=flag` overwrites `c` again. The result is `a=1`, `b=from-file`, `c=flag`.
TEST(ResourceFileFlagTest, FlagsAndFilesActInCommandLineOrder) {
  struct Case {
    std::vector<std::string> line;
    std::string name;
    std::map<std::string, std::string> properties;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases{
      {{"create", "-f", "id.yaml", "--name", "x"}, "x", {}, {}},
      {{"create", "--name", "x", "-f", "id.yaml"}, "from-file", {}, {}},
      // A key the file lacks leaves the field; a map gains the file's entries.
      {{"create", "--name", "x", "--prop", "a=1", "--prop", "b=1", "-f", "noid.yaml", "--prop", "c=flag"},
       "no-id",
       {{"a", "1"}, {"b", "from-file"}, {"c", "flag"}},
       {"f1"}},
      // A list is replaced by the later file's.
      {{"create", "-f", "noid.yaml", "-f", "id.json"}, "no-id", {{"b", "from-file"}, {"c", "3"}}, {"j1", "j2"}},
      // An empty file changes nothing.
      {{"create", "--name", "x", "-f", "empty.yaml"}, "x", {}, {}},
  };
  // Each case starts from a fresh `Tree`, because the request keeps what earlier runs wrote.
  for (const Case& c : cases) {
    Tree tree;
    auto result = tree.Run(c.line);
    ASSERT_TRUE(result) << ::testing::PrintToString(c.line) << ": " << result.error().message();
    EXPECT_EQ(tree.request.Name, c.name) << ::testing::PrintToString(c.line);
    EXPECT_EQ(tree.request.Properties, c.properties) << ::testing::PrintToString(c.line);
    EXPECT_EQ(tree.request.Tags, c.tags) << ::testing::PrintToString(c.line);
  }
}

// `create` takes no id from its arguments yet still rejects two files naming different ids; the
// first file's fields stay in the request.
TEST(ResourceFileFlagTest, CreateIgnoresArgumentsButFilesMustStillAgreeOnTheId) {
  Tree accepted;
  ASSERT_TRUE(accepted.Run({"create", "one", "two", "-f", "id.yaml"}));
  // The arguments pass through to `RunE` unchanged.
  EXPECT_EQ(accepted.ranWith, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(accepted.request.Name, "from-file");

  Tree rejected;
  auto result = rejected.Run({"create", "-f", "id.yaml", "-f", "other.yaml"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "invalid argument \"other.yaml\" for \"-f, --file\" flag: only one resource id may be provided");
  EXPECT_EQ(rejected.request.Name, "from-file");
}

TEST(ResourceFileFlagTest, ReadsThroughTheFileSystemAndRemembersTheLastName) {
  Tree tree;
  // The flag is looked up once; the same pointer is checked after the run below, so its value
  // reflects that run.
  const cli::Flag* flag = tree.get->Flags().Lookup("file");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->Shorthand, "f");
  EXPECT_EQ(flag->Usage, "path to resource configuration file");
  EXPECT_EQ(flag->DefValue, "");
  EXPECT_EQ(flag->Value->Type(), "file");
  EXPECT_EQ(flag->Value->String(), "");

  // `-f` and `--file` both add occurrences, and the files are read in command-line order.
  ASSERT_TRUE(tree.Run({"get", "-f", "noid.yaml", "--file", "-", "-f", "empty.yaml"}));
  EXPECT_EQ(tree.fs->files_read, (std::vector<std::string>{"noid.yaml", "-", "empty.yaml"}));
  // The flag's text is the last path given, while the id comes from `-` because `empty.yaml`
  // afterwards sets nothing.
  EXPECT_EQ(flag->Value->String(), "empty.yaml");
  EXPECT_EQ(tree.thing.Id, "dash");
}

// Through the operating-system file system, `-` is read as a file of that name, and a directory
// opens but fails on read with "is a directory".
TEST(ResourceFileFlagTest, OperatingSystemFilesRelativeToTheWorkingDirectory) {
  velquarin::testing::ScratchDir dir;
  velquarin::testing::ScratchDir::Write(dir.work + "/-", "id: from-dash\nname: dash\n");
  std::filesystem::create_directories(dir.work + "/folder");

  Thing thing;
  Command get("get <id>");
  // `util::fs::NewOsFs()` makes the flag read real files instead of the in-memory map.
  get.Args = AcceptExistingResource(get, util::fs::NewOsFs(), thing, [&](const std::string& id) { thing.Id = id; });
  get.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  std::ostringstream err;
  get.SetErr(err);

  ASSERT_TRUE(get.Execute({"-f", "-"}));
  EXPECT_EQ(thing.Id, "from-dash");
  EXPECT_EQ(thing.Name, "dash");

  Command other("get <id>");
  other.Args = AcceptExistingResource(other, util::fs::NewOsFs(), thing, [&](const std::string& id) { thing.Id = id; });
  other.RunE = get.RunE;
  other.SetErr(err);
  // The directory's error comes from the file flag and stops parsing, before the id argument `abc`
  // is considered.
  auto result = other.Execute({"-f", "folder", "abc"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "invalid argument \"folder\" for \"-f, --file\" flag: read folder: is a directory");
}

// Runs once with the flags left hidden and once after `ShowResourceFileFlags`, checking the flag
// state, the help text and that a run still reads files either way.
TEST(ResourceFileFlagTest, HiddenFromHelpUntilShown) {
  for (const bool shown : {false, true}) {
    Tree tree;
    // A flag of another kind that happens to be named file stays as it is.
    auto other = std::make_unique<Command>("other");
    other->Flags().String("file", "f", "", "some other flag");
    ASSERT_TRUE(other->Flags().MarkHidden("file"));
    const Command& otherCommand = tree.root->AddCommand(std::move(other));
    // This is called on the root only, yet the flags of both subcommands change.
    if (shown) ShowResourceFileFlags(*tree.root);

    for (const Command* command : {tree.get, tree.create}) {
      const cli::Flag* flag = command->Flags().Lookup("file");
      ASSERT_NE(flag, nullptr);
      EXPECT_EQ(flag->Hidden, !shown) << command->Name();
    }
    // The other command's flag named `file` stays hidden even after showing, so only the resource
    // file flags are affected.
    EXPECT_TRUE(otherCommand.Flags().Lookup("file")->Hidden);
    ASSERT_TRUE(tree.Run({"get", "--help"}));
    if (shown) {
      EXPECT_THAT(tree.out.str(), ContainsRegex("\n  -f, --file file +path to resource configuration file\n"));
    } else {
      // Without showing, help for `get` does not mention `--file` at all.
      EXPECT_THAT(tree.out.str(), Not(HasSubstr("--file")));
    }
    // Hidden or not, the flag works.
    Tree run;
    if (shown) ShowResourceFileFlags(*run.root);
    ASSERT_TRUE(run.Run({"get", "-f", "id.yaml"}));
    EXPECT_EQ(run.thing.Id, "abc");
  }
}

// `acceptAndValidateIdArg` needs the command to carry the flag that `AcceptExistingResource` adds.
// A plain string flag named `file` makes it fail with an error other than a missing id, and the
// callback is never called.
TEST(ResourceFileFlagTest, TheCheckNeedsTheCommandsResourceFileFlag) {
  Command bare("get <id>");
  bare.Flags().String("file", "f", "", "some other flag");
  bool called = false;
  auto checked = acceptAndValidateIdArg(bare, {"abc"}, [&](const std::string&) { called = true; });
  ASSERT_FALSE(checked);
  EXPECT_FALSE(checked.error().Is(ErrResourceIdMissing));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace velquarin::command::cobra_flags
