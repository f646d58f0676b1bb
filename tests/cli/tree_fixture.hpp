/*
 * Builds a root with a version, a stream group with the alias streams, and two leaves, get and
 * create. Their flags cover integer, unsigned, string, bool, hidden, list, map and custom values,
 * including a choice value and two flags that share one field. A test builds a fresh Tree, may
 * change its commands, then calls Run and reads the parsed values through the stored pointers and
 * the recorded arguments.
 */
#pragma once
// A small command tree run in-process, with captured writers and a record of
// what the leaf commands received.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command.hpp"

namespace velquarin::cli::testing {

// A value that fails for any text but the ones it knows, as a format choice does.
class ChoiceValue final : public FlagValue {
 public:
  // Keeps a reference to target, so the string must outlive the flag; in Tree it is the output
  // member.
  ChoiceValue(std::string& target, std::vector<std::string> choices) : target_(target), choices_(std::move(choices)) {}
  // Stores text only when it equals a choice exactly, so JSON fails against json. On failure
  // target keeps its previous value.
  core::Status Set(const std::string& text) override {
    for (const std::string& choice : choices_) {
      if (choice == text) {
        target_ = text;
        return core::Ok();
      }
    }
    return core::Fail("invalid output format");
  }
  // Reports the current target, which is empty until a Set succeeds.
  [[nodiscard]] std::string String() const override { return target_; }
  // "string" is what help prints as the placeholder after --output.
  [[nodiscard]] std::string Type() const override { return "string"; }

 private:
  std::string& target_;
  std::vector<std::string> choices_;
};

// Writes its text into a field shared with other flags.
class FieldValue final : public FlagValue {
 public:
  // Several FieldValues may share one field, so the last Set in command-line order decides its
  // content.
  explicit FieldValue(std::string& field) : field_(field) {}
  core::Status Set(const std::string& text) override {
    field_ = text;
    return core::Ok();
  }
  // Always empty, so nothing is reported as the current value, whatever the field holds.
  [[nodiscard]] std::string String() const override { return ""; }
  [[nodiscard]] std::string Type() const override { return "file"; }

 private:
  std::string& field_;
};

// Owns the root. stream, get and create point into the tree owned by root, so they stay valid as
// long as the Tree does.
struct Tree {
  std::unique_ptr<Command> root = std::make_unique<Command>("velquarin");
  Command* stream = nullptr;
  Command* get = nullptr;
  Command* create = nullptr;
  std::ostringstream out;
  std::ostringstream err;

  // What the leaves saw when they ran.
  bool ran = false;
  std::vector<std::string> args;
  std::string output;
  // These point at storage kept by the flag sets of get and create, and are filled in by the
  // constructor.
  std::int64_t* count = nullptr;
  std::string* name = nullptr;
  bool* force = nullptr;
  std::vector<std::string>* tags = nullptr;
  std::map<std::string, std::string>* props = nullptr;
  std::string field;  // written by --from-file and --field of create

  // Writers are set on the root only, and the tests expect the output of subcommands in these same
  // two streams.
  Tree() {
    root->Version = "1.2.3";
    root->SetOut(out);
    root->SetErr(err);

    auto group = std::make_unique<Command>("stream");
    group->Short = "Manage streams";
    group->Aliases = {"streams"};
    stream = &root->AddCommand(std::move(group));

    auto leaf = std::make_unique<Command>("get <id>");
    leaf->Short = "Get a stream";
    leaf->Aliases = {"show"};
    // get takes exactly one positional argument, which is where the "accepts 1 arg(s)" failures
    // come from.
    leaf->Args = ExactArgs(1);
    leaf->Flags().Var(std::make_shared<ChoiceValue>(output, std::vector<std::string>{"json", "plain", "yaml"}),
                      "output", "o", "output format (one of json|plain|yaml)");
    count = &leaf->Flags().Int("count", "c", 0, "number of results to display");
    name = &leaf->Flags().String("name", "n", "", "stream name");
    force = &leaf->Flags().Bool("force", "", false, "force it");
    leaf->Flags().String("secret", "", "", "not shown");
    // An expectation rather than an assertion, so a failing MarkHidden is reported in whichever
    // test builds the Tree without stopping its constructor.
    EXPECT_TRUE(leaf->Flags().MarkHidden("secret"));
    leaf->Flags().Uint("size", "", 50, "number of items to fetch at once");
    leaf->RunE = Recorder();
    get = &stream->AddCommand(std::move(leaf));

    auto make = std::make_unique<Command>("create");
    make->Short = "Create a stream";
    make->Flags().Var(std::make_shared<FieldValue>(field), "from-file", "f", "path to resource configuration file");
    make->Flags().Var(std::make_shared<FieldValue>(field), "field", "", "define a physical field");
    make->Flags().String("type", "", "", "stream type");
    make->Flags().String("description", "", "", "stream description");
    tags = &make->Flags().StringArray("tag", "", {}, "a tag");
    props = &make->Flags().StringToString("prop", "", {}, "property name and value");
    make->RunE = Recorder();
    create = &stream->AddCommand(std::move(make));
  }

  // Both leaves use a recorder. It marks the run, copies the positional arguments and checks that
  // they equal the Args kept by the command's flag set.
  RunFunc Recorder() {
    return [this](Command& command, const std::vector<std::string>& received) {
      ran = true;
      args = received;
      EXPECT_EQ(command.Flags().Args(), received);
      return core::Ok();
    };
  }

  // The line passed in does not include the program name; parsing starts at the root.
  core::Status Run(const std::vector<std::string>& line) { return root->Execute(line); }
};

}  // namespace velquarin::cli::testing
