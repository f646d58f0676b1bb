#pragma once
// Flags in GNU style (--name, --name=value, -n value, -nvalue, -n=value, -abc
// for several one-letter booleans) and the ordered sets that commands own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/value.hpp"
#include "core/error.hpp"

namespace velquarin::cli {

struct Flag {
  std::string Name;       // long name, without dashes
  std::string Shorthand;  // one letter or ""
  std::string Usage;
  FlagValuePtr Value;
  std::string DefValue;           // the default as text, shown in help
  std::string NoOptDefVal;        // the value of a flag given without one ("true" for booleans)
  bool Changed = false;           // given on the command line (also to its default)
  bool Hidden = false;            // accepted, but left out of help and completion
  bool Required = false;          // must be given; checked after parsing, before the run
  std::shared_ptr<void> Storage;  // the variable behind a built-in value the set created

  // "-c, --count" or "--count", as errors name the flag.
  [[nodiscard]] std::string DisplayName() const;
};

using FlagPtr = std::shared_ptr<Flag>;

class FlagSet {
 public:
  explicit FlagSet(std::string name = "") : name_(std::move(name)) {}

  // Adds a flag over any value; its default text is the value's current String().
  Flag& Var(FlagValuePtr value, std::string name, std::string shorthand, std::string usage);

  // Built-in kinds, each over a variable the set keeps alive and returns.
  std::string& String(std::string name, std::string shorthand, std::string defaultValue, std::string usage);
  bool& Bool(std::string name, std::string shorthand, bool defaultValue, std::string usage);
  std::int64_t& Int(std::string name, std::string shorthand, std::int64_t defaultValue, std::string usage);
  std::uint64_t& Uint(std::string name, std::string shorthand, std::uint64_t defaultValue, std::string usage);
  std::vector<std::string>& StringArray(std::string name, std::string shorthand, std::vector<std::string> defaultValue,
                                        std::string usage);
  // Each occurrence is one CSV record whose items are appended.
  std::vector<std::string>& StringSlice(std::string name, std::string shorthand, std::vector<std::string> defaultValue,
                                        std::string usage);
  std::map<std::string, std::string>& StringToString(std::string name, std::string shorthand,
                                                     std::map<std::string, std::string> defaultValue,
                                                     std::string usage);

  // Shares the flag itself: sets holding it see the same value and state.
  void AddFlag(FlagPtr flag);
  // Adds every flag of other whose name this set does not hold yet.
  void AddFlagSet(const FlagSet& other);

  [[nodiscard]] Flag* Lookup(std::string_view name) const;
  [[nodiscard]] Flag* ShorthandLookup(std::string_view shorthand) const;
  [[nodiscard]] bool Changed(std::string_view name) const;
  core::Status MarkHidden(std::string_view name);
  core::Status MarkRequired(std::string_view name);

  // In the order they were added.
  [[nodiscard]] const std::vector<FlagPtr>& Flags() const { return flags_; }
  // Every flag, sorted by name (the order of help and completion).
  void VisitAll(const std::function<void(const Flag&)>& visit) const;
  // The flags given on the command line, sorted by name.
  void Visit(const std::function<void(const Flag&)>& visit) const;
  [[nodiscard]] bool HasAvailableFlags() const;
  [[nodiscard]] bool Empty() const { return flags_.empty(); }

  // The positional arguments left after parsing.
  [[nodiscard]] const std::vector<std::string>& Args() const { return args_; }
  void SetArgs(std::vector<std::string> args) { args_ = std::move(args); }

  // The help lines of the flags that are not hidden: one per flag, sorted by
  // name, usage texts aligned in one column.
  [[nodiscard]] std::string FlagUsages() const;

  [[nodiscard]] const std::string& Name() const { return name_; }
  // The first mistake made while building the set (a name or shorthand
  // defined twice); running the command reports it.
  [[nodiscard]] const std::optional<core::Error>& BuildError() const { return buildError_; }

 private:
  template <class T>
  T& Owned(T defaultValue, FlagValuePtr (*make)(T&), std::string name, std::string shorthand, std::string usage);
  void RecordBuildError(std::string message);

  std::string name_;
  std::vector<FlagPtr> flags_;
  std::vector<std::string> args_;
  std::optional<core::Error> buildError_;
};

}  // namespace velquarin::cli
